#pragma once
// Prefetch: asks the processor to start loading memory that the caller reads
// a little later, so that a walk over records spread across the heap (the
// typed store's entries taken in key order) overlaps its cache misses instead
// of waiting for each in turn. A hint only: it changes no value, and where
// the compiler offers no such builtin it does nothing.
//
// Threading: no state; any thread.

namespace Qx::Utils {

inline void Prefetch(const void* address) {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(address);
#else
    (void)address;
#endif
}

}  // namespace Qx::Utils
