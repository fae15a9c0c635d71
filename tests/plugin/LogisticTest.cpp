// The activation function and its own exponential.

#include "Logistic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

using Norvel::Exp;
using Norvel::Logistic;

std::int64_t Key(double x) {
    std::int64_t i;
    std::memcpy(&i, &x, sizeof i);
    return i < 0 ? std::numeric_limits<std::int64_t>::min() - i : i;
}

std::int64_t UlpsApart(double a, double b) {
    const std::int64_t d = Key(a) - Key(b);
    return d < 0 ? -d : d;
}

TEST(Exp, WithinOneUlpOfTheLibraryOverTheWholeRange) {
    // Evenly over the range where e^x is a finite nonzero double, and densely
    // where the logistic function is steep.
    std::int64_t worst = 0;
    int exact = 0, total = 0;
    auto check = [&](double x) {
        const std::int64_t d = UlpsApart(Exp(x), std::exp(x));
        if (d > worst) worst = d;
        exact += d == 0;
        ++total;
    };
    for (int i = -745000; i <= 709000; i += 7) check(i / 1000.0 + 0.000123);
    for (int i = -400000; i <= 400000; ++i) check(i * 0.0000625);
    EXPECT_LE(worst, 1);
    // Nearly always the correctly rounded value, as the library's is.
    EXPECT_GT(exact, total / 1000 * 998) << exact << " of " << total;
}

TEST(Exp, EdgesOfTheRange) {
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(Exp(0.0), 1.0);
    EXPECT_EQ(Exp(-0.0), 1.0);
    EXPECT_EQ(Exp(1.0), std::exp(1.0));
    EXPECT_EQ(Exp(710.0), inf);
    EXPECT_EQ(Exp(inf), inf);
    EXPECT_EQ(Exp(-746.0), 0.0);
    EXPECT_EQ(Exp(-inf), 0.0);
    EXPECT_TRUE(std::isnan(Exp(std::nan(""))));
    // Near the largest double and down among the subnormals.
    EXPECT_LE(UlpsApart(Exp(709.78), std::exp(709.78)), 1);
    for (double x : {-708.5, -720.25, -740.0, -744.9}) EXPECT_LE(UlpsApart(Exp(x), std::exp(x)), 1) << x;
    EXPECT_GT(Exp(-745.0), 0.0);
}

TEST(Logistic, ValuesAndSaturation) {
    EXPECT_EQ(Logistic(0.0), 0.5);
    EXPECT_LE(UlpsApart(Logistic(0.5), 0.6224593312018546), 1);
    EXPECT_EQ(Logistic(800.0), 1.0);
    EXPECT_EQ(Logistic(-800.0), 0.0);
    EXPECT_EQ(Logistic(std::numeric_limits<double>::infinity()), 1.0);
}

// The same bits on every build: a digest of many values, pinned. A build
// whose arithmetic differs anywhere (x87 intermediates, contracted
// multiply-adds, another exp) fails here.
TEST(Logistic, TheSameBitsOnEveryBuild) {
    std::uint64_t digest = 14695981039346656037ull;
    for (int i = -300000; i <= 300000; ++i) {
        const double y = Logistic(i * 0.0001237);
        std::uint64_t bits;
        std::memcpy(&bits, &y, sizeof bits);
        digest = (digest ^ bits) * 1099511628211ull;
    }
    EXPECT_EQ(digest, 14939223649206912010ull);
}

}  // namespace
