/*
 * Runs a generator whose increment is shared by all objects, so the seed alone decides where on
 * the one cycle it starts.
 */
#include "core/pcg_32_single.h"

#include "core/pcg_helpers.h"

namespace Pcg {

Pcg32Single::Pcg32Single(std::uint64_t state) : _state(0) {
    Step();
    _state += state;
    Step();
}

void Pcg32Single::Step() {
    _state = _state * Helpers::Multiplier64 + Helpers::Increment64;
}

std::uint32_t Pcg32Single::GenerateNext() {
    const std::uint64_t old = _state;
    Step();
    return Helpers::OutputXshRr(old);
}

std::uint32_t Pcg32Single::GenerateNext(std::uint32_t bound) {
    if (bound == 0) return GenerateNext();
    // Bound 6 gives threshold 4: outputs 0 to 3 are redrawn, leaving each remainder equally
    // likely.
    const std::uint32_t threshold = (0u - bound) % bound;
    std::uint64_t state = _state;  // one store back after the draw
    std::uint32_t value;
    do {
        value = Helpers::OutputXshRr(state);
        state = state * Helpers::Multiplier64 + Helpers::Increment64;
    } while (value < threshold);
    _state = state;
    return value % bound;
}

void Pcg32Single::Advance(std::uint64_t delta) {
    // The cycle has 2^64 states, so a delta of 2^64 - 1 goes back one step.
    _state = Helpers::Advance(_state, delta, Helpers::Multiplier64, Helpers::Increment64);
}

}  // namespace Pcg
