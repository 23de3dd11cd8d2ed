/*
 * Steps a 64-bit linear congruential state by an increment fixed at construction; every draw
 * scrambles the state as it was before its step.
 */
#include "core/pcg_32.h"

#include "core/pcg_helpers.h"

namespace Pcg {

// The low bit keeps the increment odd, which the full 2^64 period needs; sequence 5 gives 11.
Pcg32::Pcg32(std::uint64_t state, std::uint64_t sequence) : _state(0), _inc((sequence << 1) | 1u) {
    Step();
    _state += state;
    Step();
}

void Pcg32::Step() {
    _state = _state * Helpers::Multiplier64 + _inc;
}

std::uint32_t Pcg32::GenerateNext() {
    const std::uint64_t old = _state;
    Step();
    return Helpers::OutputXshRr(old);
}

std::uint32_t Pcg32::GenerateNext(std::uint32_t bound) {
    if (bound == 0) return GenerateNext();
    // (2^32 - bound) mod bound: outputs below it would favour small results.
    const std::uint32_t threshold = (0u - bound) % bound;
    std::uint64_t state = _state;
    std::uint32_t value;
    // A rejected output still costs a step, so one call may advance several.
    do {
        value = Helpers::OutputXshRr(state);
        state = state * Helpers::Multiplier64 + _inc;
    } while (value < threshold);
    _state = state;
    return value % bound;
}

void Pcg32::Advance(std::uint64_t delta) {
    _state = Helpers::Advance(_state, delta, Helpers::Multiplier64, _inc);
}

}  // namespace Pcg
