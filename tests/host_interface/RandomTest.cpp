/*
 * Checks the generator's sequences: equal seeds give equal numbers, a copy carries on from its
 * source's state, and draws for range r lie in [0, r). Sequences are compared through a helper
 * that takes the generator by reference and advances it, so earlier draws decide what a later
 * comparison sees.
 */
#include <gtest/gtest.h>

#include <vector>

#include "norvel/Random.h"

namespace Norvel {
namespace {

std::vector<double> Draw(Random& r, int n, ULong range = 2) {
    std::vector<double> v;
    for (int i = 0; i < n; ++i) v.push_back(r.Number(range));
    return v;
}

TEST(RandomTest, SeededSequencesAreReproducibleAndCopiesContinue) {
    Random a(false), b(true);
    a.SetSeed(42);
    b.SetSeed(42);
    EXPECT_EQ(a.GetSeed(), 42u);
    EXPECT_EQ(Draw(a, 100), Draw(b, 100));
    Random copy = a;
    EXPECT_EQ(Draw(copy, 10), Draw(a, 10)) << "a copy continues from the source's state";
    Random other(false);
    other.SetSeed(43);
    // By now a is 110 numbers into its sequence, while other is at its start.
    EXPECT_NE(Draw(other, 10), Draw(a, 10));
}

TEST(RandomTest, FixedSeedGivesTheSameNumbersOnEveryPlatform) {
    // Saved experiments rely on these: the generator's sequence is part of
    // the reproducibility of every seeded network.
    Random r(false);
    r.SetSeed(1);
    // Hexadecimal literals name the doubles exactly, so this compares down to the last bit.
    EXPECT_EQ(Draw(r, 3), (std::vector<double>{0x1.67e55eda1f8e2p+0, 0x1.0a76ab2c8e6c9p+0, 0x1.25f12eac10548p+0}));
    Random zero(false);
    EXPECT_EQ(zero.GetSeed(), 0u);
    EXPECT_EQ(zero.GetType(), RANDOM_UNIFORM);
}

TEST(RandomTest, NumbersLieInTheHalfOpenRange) {
    Random r(false);
    r.SetSeed(7);
    double sum = 0;
    constexpr int kDraws = 20000;
    for (int i = 0; i < kDraws; ++i) {
        const double x = r.Number(2);
        ASSERT_GE(x, 0.0);
        ASSERT_LT(x, 2.0);
        sum += x;
    }
    // The mean of 20000 such draws has a standard deviation near 0.004.
    EXPECT_NEAR(sum / kDraws, 1.0, 0.05) << "uniform on [0, 2)";
    EXPECT_EQ(r.Number(0), 0.0);
    EXPECT_LT(r.Number(1), 1.0);
}

TEST(RandomTest, RandomizedGeneratorsDiffer) {
    Random a(true), b(true);
    EXPECT_NE(Draw(a, 4), Draw(b, 4));
    a.SetType(static_cast<RANDOM_TYPE>(99));
    EXPECT_EQ(a.GetType(), RANDOM_UNIFORM) << "unknown kinds are refused";
}

}  // namespace
}  // namespace Norvel
