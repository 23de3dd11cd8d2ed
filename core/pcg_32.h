#pragma once
// Pcg::Pcg32: the two-stream PCG32 generator (64-bit LCG state, XSH-RR
// output); the stream is chosen by the sequence number given at seeding.
// Draws do not allocate. Threading: none; one thread at a time per object.

#include <cstdint>

namespace Pcg {

class Pcg32 {
  public:
    // The published seeding: inc = sequence * 2 + 1; state 0, one step,
    // state += `state`, one step.
    Pcg32(std::uint64_t state, std::uint64_t sequence);

    // The output of the current state, then one step.
    std::uint32_t GenerateNext();
    // A uniform value below bound (rejection of the biased low range);
    // bound 0 gives the full 32-bit output.
    std::uint32_t GenerateNext(std::uint32_t bound);
    // Jumps `delta` steps ahead.
    void Advance(std::uint64_t delta);
    void Step();

  private:
    std::uint64_t _state = 0;
    std::uint64_t _inc = 0;
};

}  // namespace Pcg
