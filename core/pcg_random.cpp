#include "core/pcg_random.h"

#include <chrono>

namespace Pcg {

namespace {

constexpr double kOutputScale = 1.0 / 4294967296.0;  // 2^-32

std::uint64_t ClockTicks() {
    return static_cast<std::uint64_t>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count());
}

}  // namespace

PcgRandom::PcgRandom() : _rng(ClockTicks()) {}

PcgRandom::PcgRandom(int seed) : _rng(static_cast<std::uint32_t>(seed)) {}

int PcgRandom::Next() {
    return static_cast<int>(_rng.GenerateNext(2147483647u));
}

int PcgRandom::Next(int maxValue) {
    if (maxValue < 0) {
        throw ArgumentOutOfRangeError("maxValue", "maxValue must be non-negative");
    }
    if (maxValue <= 1) return 0;
    return static_cast<int>(_rng.GenerateNext(static_cast<std::uint32_t>(maxValue)));
}

int PcgRandom::Next(int minValue, int maxValue) {
    if (maxValue < minValue) {
        throw ArgumentOutOfRangeError("maxValue", "maxValue must be greater than minValue (" +
                                                      std::to_string(minValue) + ")");
    }
    // The difference fits 32 unsigned bits even for the full int range.
    const std::uint32_t range =
        static_cast<std::uint32_t>(maxValue) - static_cast<std::uint32_t>(minValue);
    if (range < 2) return minValue;
    // Computed in 64 bits: minValue + draw stays inside [minValue, maxValue).
    return static_cast<int>(static_cast<std::int64_t>(minValue) + _rng.GenerateNext(range));
}

void PcgRandom::NextBytes(std::span<std::uint8_t> buffer) {
    for (std::uint8_t& byte : buffer) byte = static_cast<std::uint8_t>(_rng.GenerateNext());
}

double PcgRandom::Sample() {
    return _rng.GenerateNext() * kOutputScale;
}

}  // namespace Pcg
