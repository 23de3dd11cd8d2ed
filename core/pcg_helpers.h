#pragma once
// Pcg::Helpers: the constants and pure functions of the PCG family shared by
// the generators: the default 64-bit LCG multiplier and increment, the
// logarithmic jump-ahead of an LCG, and the XSH-RR and XSH-RS output
// functions. All arithmetic is modulo 2^64; outputs are 32-bit.
// Stateless; safe on any thread.

#include <cstdint>

namespace Pcg {

class Helpers {
  public:
    static constexpr std::uint64_t Multiplier64 = 0x5851f42d4c957f2dULL;
    static constexpr std::uint64_t Increment64 = 0x14057b7ef767814fULL;

    // The state `delta` steps of state * multiplier + increment ahead,
    // in O(log delta).
    static constexpr std::uint64_t Advance(std::uint64_t state, std::uint64_t delta,
                                           std::uint64_t multiplier, std::uint64_t increment) {
        std::uint64_t accMultiplier = 1;
        std::uint64_t accIncrement = 0;
        while (delta > 0) {
            if (delta & 1) {
                accMultiplier *= multiplier;
                accIncrement = accIncrement * multiplier + increment;
            }
            increment = (multiplier + 1) * increment;
            multiplier *= multiplier;
            delta >>= 1;
        }
        return accMultiplier * state + accIncrement;
    }

    // Xorshift high bits by 18, keep bits 27 and up, rotate right by the top
    // five bits.
    static constexpr std::uint32_t OutputXshRr(std::uint64_t state) {
        auto xorShifted = static_cast<std::uint32_t>(((state >> 18) ^ state) >> 27);
        return RotateRight(xorShifted, static_cast<int>(state >> 59));
    }

    // (state ^ (state >> 22)) >> (22 + (state >> 61)), truncated to 32 bits.
    static constexpr std::uint32_t OutputXshRs(std::uint64_t state) {
        return static_cast<std::uint32_t>((state ^ (state >> 22)) >> (22 + (state >> 61)));
    }

    static constexpr std::uint32_t RotateRight(std::uint32_t value, int rotate) {
        const unsigned r = static_cast<unsigned>(rotate) & 31u;
        return (value >> r) | (value << ((32u - r) & 31u));
    }
};

}  // namespace Pcg
