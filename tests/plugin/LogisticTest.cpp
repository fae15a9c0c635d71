#include "Logistic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using Norvel::Logistic;
using Norvel::PortableExp;

std::int64_t Ordered(double d) {
    std::int64_t i;
    std::memcpy(&i, &d, sizeof i);
    return i < 0 ? std::numeric_limits<std::int64_t>::min() - i : i;
}

// Distance in units in the last place.
std::int64_t Ulps(double a, double b) {
    const std::int64_t d = Ordered(a) - Ordered(b);
    return d < 0 ? -d : d;
}

// e^x from the extended-precision exp, rounded once to double.
double Reference(double x) { return static_cast<double>(std::exp(static_cast<long double>(x))); }

// Within one unit in the last place everywhere, and nearly always the
// correctly rounded value (a C library's exp misses it about once in a
// thousand arguments).
TEST(PortableExp, WithinOneUlpOverTheWholeRange) {
    // Normal and subnormal results, overflow and underflow thresholds, and the
    // small arguments where the reduction does nothing.
    std::uint64_t state = 0x2545F4914F6CDD1Dull;
    const int n = 200000;
    int notNearest = 0;
    for (int i = 0; i < n; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        const double unit = static_cast<double>(state >> 11) * 0x1.0p-53;
        const double scale = i % 4 == 0 ? 745.0 : i % 4 == 1 ? 40.0 : i % 4 == 2 ? 1.0 : 1e-6;
        const double x = (2.0 * unit - 1.0) * scale;
        const std::int64_t ulps = Ulps(PortableExp(x), Reference(x));
        ASSERT_LE(ulps, 1) << "x = " << x;
        notNearest += ulps != 0 ? 1 : 0;
    }
    EXPECT_LT(notNearest, n / 200) << notNearest << " of " << n << " not the nearest double";
}

TEST(PortableExp, SpecialArguments) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double x;
        double expected;
    };
    const Case cases[] = {
        {0.0, 1.0},
        {-0.0, 1.0},
        {1.0, 2.718281828459045},
        {-1.0, 0.36787944117144233},
        {0x1p-30, 1.0 + 0x1p-30},
        {709.78, Reference(709.78)},       // largest results
        {709.8, inf},                     // overflow
        {-708.0, Reference(-708.0)},       // smallest normal results
        {-740.0, Reference(-740.0)},       // subnormal
        {-745.13, 4.9406564584124654e-324},
        {-746.0, 0.0},                    // underflow
        {inf, inf},
        {-inf, 0.0},
    };
    for (const Case& c : cases) {
        EXPECT_LE(Ulps(PortableExp(c.x), c.expected), 1) << "x = " << c.x << ": " << PortableExp(c.x);
    }
    EXPECT_TRUE(std::isnan(PortableExp(std::numeric_limits<double>::quiet_NaN())));
}

TEST(Logistic, ValuesAndLimits) {
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(Logistic(0.0), 0.5);
    EXPECT_EQ(Logistic(40.0), 1.0);
    EXPECT_EQ(Logistic(inf), 1.0);
    EXPECT_EQ(Logistic(-inf), 0.0);
    EXPECT_GT(Logistic(-700.0), 0.0);
    EXPECT_EQ(Logistic(-800.0), 0.0);  // e^800 overflows: no NaN
    EXPECT_DOUBLE_EQ(Logistic(2.0), 1.0 / (1.0 + std::exp(-2.0)));
    EXPECT_DOUBLE_EQ(Logistic(-3.5) + Logistic(3.5), 1.0);
}

// The two-lane form must give Logistic's bits for every argument: plain
// ones over the whole range, the borders of the special branches, and pairs
// that mix a plain lane with a special one.
TEST(Logistic, InPlaceGivesTheBitsOfOneByOne) {
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> args = {0.0,     -0.0,    0x1p-28,  -0x1p-28, 0x1.0000000000001p-28, 0x1p-29, 708.0,
                                -708.0,  708.01,  -708.01,  709.8,    -745.2,  800.0,   -800.0,  inf,
                                -inf,    1.0,     std::numeric_limits<double>::quiet_NaN(), -37.5, 0.5};
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < 100001; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        const double unit = static_cast<double>(state >> 11) * 0x1.0p-53;
        const double scale = i % 3 == 0 ? 750.0 : i % 3 == 1 ? 20.0 : 1e-3;
        args.push_back((2.0 * unit - 1.0) * scale);
    }
    std::vector<double> values = args;
    Norvel::LogisticInPlace(values.data(), values.size());
    for (std::size_t i = 0; i < args.size(); ++i) {
        const double expected = Logistic(args[i]);
        if (std::isnan(expected)) {
            EXPECT_TRUE(std::isnan(values[i])) << "x = " << args[i];
        } else {
            ASSERT_EQ(Ordered(values[i]), Ordered(expected)) << "x = " << args[i];
        }
    }
}

}  // namespace
