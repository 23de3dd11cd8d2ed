// The PCG generators and PcgRandom against reference sequences computed from
// the published algorithm (an independent Python model), jump-ahead, bounded
// draws and the range edge cases.

#include "core/pcg_random.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "core/pcg_32.h"
#include "core/pcg_32_single.h"
#include "core/pcg_helpers.h"

namespace {

using Pcg::ArgumentOutOfRangeError;
using Pcg::Helpers;
using Pcg::Pcg32;
using Pcg::Pcg32Single;
using Pcg::PcgRandom;

TEST(PcgTest, ReferenceSequences) {
    Pcg32 twoStream(42, 54);
    for (std::uint32_t expected :
         {0xa15c02b7u, 0x7b47f409u, 0xba1d3330u, 0x83d2f293u, 0xbfa4784bu, 0xcbed606eu}) {
        EXPECT_EQ(twoStream.GenerateNext(), expected);
    }
    Pcg32Single single(42);
    for (std::uint32_t expected :
         {0xc2f57bd6u, 0x6b07c4a9u, 0x72b7b29bu, 0x44215383u, 0xf5af5eadu, 0x68beb632u}) {
        EXPECT_EQ(single.GenerateNext(), expected);
    }
    Pcg32Single bounded(42);
    for (std::uint32_t expected : {2u, 5u, 3u, 3u, 3u, 4u})
        EXPECT_EQ(bounded.GenerateNext(6), expected);
    // Bound 0 is the full output, not a division by zero.
    Pcg32Single full(42);
    EXPECT_EQ(full.GenerateNext(0), 0xc2f57bd6u);
}

TEST(PcgTest, AdvanceEqualsSteps) {
    for (std::uint64_t k : {0ull, 1ull, 2ull, 7ull, 1000ull, 123457ull}) {
        Pcg32 jumped(42, 54), stepped(42, 54);
        Pcg32Single jumpedSingle(9), steppedSingle(9);
        jumped.Advance(k);
        jumpedSingle.Advance(k);
        for (std::uint64_t i = 0; i < k; ++i) {
            stepped.Step();
            steppedSingle.Step();
        }
        EXPECT_EQ(jumped.GenerateNext(), stepped.GenerateNext()) << k;
        EXPECT_EQ(jumpedSingle.GenerateNext(), steppedSingle.GenerateNext()) << k;
    }
    // The LCG's period is 2^64: 2^64 - 1 steps and one more return to the start.
    const std::uint64_t start = 0x0123456789abcdefull;
    std::uint64_t back =
        Helpers::Advance(start, ~0ull, Helpers::Multiplier64, Helpers::Increment64);
    EXPECT_EQ(back * Helpers::Multiplier64 + Helpers::Increment64, start);
}

TEST(PcgTest, OutputFunctions) {
    EXPECT_EQ(Helpers::OutputXshRs(0x0123456789abcdefull), 0x8d158c12u);
    EXPECT_EQ(Helpers::OutputXshRs(0xfedcba9876543210ull), 0xf6e5cb18u);
    EXPECT_EQ(Helpers::OutputXshRr(0xfedcba9876543210ull), 0xb7214bd7u);
    EXPECT_EQ(Helpers::RotateRight(0x80000001u, 1), 0xc0000000u);
    EXPECT_EQ(Helpers::RotateRight(0x12345678u, 0), 0x12345678u);
    EXPECT_EQ(Helpers::RotateRight(0x12345678u, 32), 0x12345678u);
}

TEST(PcgTest, RandomDrawsFollowTheSeed) {
    PcgRandom minusOne(-1);  // seeded with 4294967295
    for (int expected : {1690806306, 1175666736, 601713809, 1455133790}) {
        EXPECT_EQ(minusOne.Next(), expected);
    }
    PcgRandom a(77), b(77);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(a.Next(1000), b.Next(1000));

    PcgRandom bytes(7);
    std::vector<std::uint8_t> buffer(5);
    bytes.NextBytes(buffer);
    EXPECT_EQ(buffer, (std::vector<std::uint8_t>{215, 220, 234, 40, 92}));
    PcgRandom doubles(7);
    EXPECT_EQ(doubles.NextDouble(), 0.29650168656371534);
    EXPECT_EQ(doubles.Sample(), 0.9781919633969665);
}

TEST(PcgTest, RangeEdgeCases) {
    // Each pair draws the same way afterwards: the edge calls did not draw.
    PcgRandom edges(5), twin(5);
    EXPECT_EQ(edges.Next(5, 5), 5);
    EXPECT_EQ(edges.Next(5, 6), 5);
    EXPECT_EQ(edges.Next(0), 0);
    EXPECT_EQ(edges.Next(1), 0);
    EXPECT_EQ(edges.Next(INT_MIN, INT_MIN + 1), INT_MIN);
    EXPECT_EQ(edges.Next(), twin.Next());

    // The full int range: no overflow, values match the reference model.
    PcgRandom wide(12345);
    for (int expected : {-736001009, 1017708955, 1213308535, 285554699}) {
        EXPECT_EQ(wide.Next(INT_MIN, INT_MAX), expected);
    }
    PcgRandom spread(3);
    for (int i = 0; i < 1000; ++i) {
        int small = spread.Next(-3, 4);
        ASSERT_GE(small, -3);
        ASSERT_LT(small, 4);
        int big = spread.Next(INT_MAX);
        ASSERT_GE(big, 0);
        ASSERT_LT(big, INT_MAX);
    }

    try {
        edges.Next(-1);
        FAIL() << "a negative maxValue must raise";
    } catch (const ArgumentOutOfRangeError& error) {
        EXPECT_STREQ(error.what(), "maxValue must be non-negative");
        EXPECT_EQ(error.ParamName(), "maxValue");
    }
    try {
        edges.Next(5, 4);
        FAIL() << "maxValue below minValue must raise";
    } catch (const ArgumentOutOfRangeError& error) {
        EXPECT_STREQ(error.what(), "maxValue must be greater than minValue (5)");
        EXPECT_EQ(error.ParamName(), "maxValue");
    }
    EXPECT_EQ(edges.Next(), twin.Next());
}

}  // namespace
