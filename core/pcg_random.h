#pragma once
// Pcg::PcgRandom: a general random-number source over Pcg32Single with the
// usual draws: integers below a bound or in a range, bytes and doubles in
// [0, 1). Seeded with a 32-bit seed (read as unsigned) or the high-resolution
// clock. Draws do not allocate. Threading: none; one thread at a time per
// object.

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/pcg_32_single.h"

namespace Pcg {

// An argument outside its allowed range; ParamName() names the argument.
class ArgumentOutOfRangeError : public std::out_of_range {
  public:
    ArgumentOutOfRangeError(std::string paramName, const std::string& message)
        : std::out_of_range(message), paramName_(std::move(paramName)) {}
    const std::string& ParamName() const { return paramName_; }

  private:
    std::string paramName_;
};

class PcgRandom {
  public:
    // Seeded with the high-resolution clock's current tick count.
    PcgRandom();
    // Seeded with the seed's 32 bits read as an unsigned number (-1 gives
    // 4294967295).
    explicit PcgRandom(int seed);

    // 0 to 2147483646.
    int Next();
    // 0 to maxValue - 1; 0 without drawing for maxValue 0 or 1. A negative
    // maxValue raises ArgumentOutOfRangeError "maxValue must be non-negative".
    int Next(int maxValue);
    // minValue to maxValue - 1 over the full int range; minValue without
    // drawing when the range is below 2. maxValue < minValue raises
    // ArgumentOutOfRangeError "maxValue must be greater than minValue (<min>)".
    int Next(int minValue, int maxValue);
    // Each byte in order gets the low 8 bits of one output.
    void NextBytes(std::span<std::uint8_t> buffer);
    // One output * 2^-32, in [0, 1).
    double NextDouble() { return Sample(); }
    double Sample();

  private:
    Pcg32Single _rng;
};

}  // namespace Pcg
