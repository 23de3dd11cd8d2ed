#pragma once
// Pcg::Pcg32Single: the single-stream PCG32 generator, the fixed increment
// Helpers::Increment64. Draws do not allocate.
// Threading: none; one thread at a time per object.

#include <cstdint>

namespace Pcg {

class Pcg32Single {
  public:
    // The published seeding with the fixed increment.
    explicit Pcg32Single(std::uint64_t state);

    std::uint32_t GenerateNext();
    // A uniform value below bound; bound 0 gives the full 32-bit output.
    std::uint32_t GenerateNext(std::uint32_t bound);
    void Advance(std::uint64_t delta);
    void Step();

  private:
    std::uint64_t _state = 0;
};

}  // namespace Pcg
