/*
 * Checks the strict conversion between text and numbers. A text must be a number from its first
 * character to its last, so blanks, hexadecimal forms and trailing characters are refused, as is a
 * value out of range. Formatting is compared with known results at 6 and 17 digits.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "NumberText.h"

namespace {

using NorvelHost::NumberText;

TEST(NumberText, WholeNumbersAreDigitsWithinTheLimit) {
    std::uint64_t v = 0;
    EXPECT_TRUE(NumberText::ParseUnsigned("0", 10, v));
    EXPECT_EQ(v, 0u);
    EXPECT_TRUE(NumberText::ParseUnsigned("4294967295", 4294967295u, v));
    EXPECT_EQ(v, 4294967295u);
    EXPECT_TRUE(NumberText::ParseUnsigned("18446744073709551615", UINT64_MAX, v));
    EXPECT_EQ(v, UINT64_MAX);
    // 18446744073709551616 is 2 to the power 64. Wrapped to 64 bits it would become 0 and slip
    // under the limit, so overflow has to be noticed while the digits are read.
    for (const char* bad : {"", "4294967296", "18446744073709551616", "-1", "+1", " 1", "1 ", "1.0", "0x1", "1e3"}) {
        EXPECT_FALSE(NumberText::ParseUnsigned(bad, 4294967295u, v)) << bad;
    }
}

TEST(NumberText, RealsAreFiniteAndWhole) {
    double v = 0;
    // Too small and too large are treated differently: 1e-400 underflows and is accepted as 0,
    // while 1e999 further down is refused because it has no finite value.
    const std::vector<std::pair<const char*, double>> good = {
        {"0", 0.0}, {"-0.5", -0.5}, {"+2", 2.0}, {".5", 0.5}, {"5.", 5.0}, {"1e-3", 1e-3}, {"1E+2", 100.0},
        {"1e-400", 0.0}};
    for (const auto& g : good) {
        EXPECT_TRUE(NumberText::ParseReal(g.first, v)) << g.first;
        EXPECT_EQ(v, g.second) << g.first;
    }
    for (const char* bad : {"", " 1", "1 ", "1,5", "nan", "inf", "-inf", "infinity", "0x1p3", "1e999", "e", "-",
                            "1e", "1..2", "1-2"}) {
        EXPECT_FALSE(NumberText::ParseReal(bad, v)) << bad;
    }
}

TEST(NumberText, FormatsLikeAStreamOfThatPrecision) {
    EXPECT_EQ(NumberText::FormatReal(0.6, 6), "0.6");
    // Seventeen digits show the double nearest to 0.6, which lies slightly below it; six digits
    // round that away.
    EXPECT_EQ(NumberText::FormatReal(0.6, 17), "0.59999999999999998");
    EXPECT_EQ(NumberText::FormatReal(1234567.0, 6), "1.23457e+06");
    EXPECT_EQ(NumberText::FormatVersion(0x01000003), "0x01000003 (16777219)");
}

}  // namespace
