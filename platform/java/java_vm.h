#pragma once
// Thread attachment to the Java VM. A thread must be attached before it calls
// into Java; attaching an attached thread is harmless, and the bridge's handle
// getters attach on every call. Counted per thread so that tests can see it.
// Every member may be called from any thread.

#include <cstdint>

namespace platform {

class JavaVM {
  public:
    // Attaches the calling thread (again).
    static void AttachCurrentThread();
    static void DetachCurrentThread();
    static bool IsCurrentThreadAttached();
    // Number of AttachCurrentThread calls made by the calling thread.
    static std::uint64_t AttachCount();
    // Number of AttachCurrentThread calls made by all threads.
    static std::uint64_t TotalAttachCount();
};

}  // namespace platform
