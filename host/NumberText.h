#ifndef NORVEL_HOST_NUMBERTEXT_H
#define NORVEL_HOST_NUMBERTEXT_H

#include <cstdint>
#include <string>

namespace NorvelHost {

// Strict conversions between text and numbers for the command line and the
// pattern files: the whole text must be the number, nothing may be left over,
// and values that cannot be represented are refused rather than clipped.
class NumberText {
public:
    // Decimal digits only (no sign, no blanks), at most `max`.
    static bool ParseUnsigned(const std::string& text, std::uint64_t max, std::uint64_t& value);
    // A finite real number in the C library's notation ("0.5", "-1e-3", "+2").
    // Infinities, NaN and values that overflow are refused.
    static bool ParseReal(const std::string& text, double& value);

    // `value` with `digits` significant digits in general notation, as a
    // stream with that precision writes it.
    static std::string FormatReal(double value, int digits);
    // 0x01000003 (16777219)
    static std::string FormatVersion(std::uint32_t version);
};

}  // namespace NorvelHost

#endif
