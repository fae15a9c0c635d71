#ifndef NORVEL_HOST_NUMBERTEXT_H
#define NORVEL_HOST_NUMBERTEXT_H

#include <cstddef>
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
    // The same for `size` characters at `text`, in one pass, without a copy.
    static bool ParseReal(const char* text, std::size_t size, double& value);

    // `value` with `digits` significant digits in general notation, as a
    // stream with that precision writes it.
    static std::string FormatReal(double value, int digits);
    // 0x01000003 (16777219)
    static std::string FormatVersion(std::uint32_t version);

    // A count as a real, through 32-bit halves, rounded once: the 32-bit
    // Windows build has no SSE2 conversion of 64-bit integers and would
    // compute it on the x87 unit.
    static double CountToReal(std::uint64_t v) {
        return static_cast<double>(static_cast<std::uint32_t>(v >> 32)) * 4294967296.0 +
               static_cast<double>(static_cast<std::uint32_t>(v));
    }
};

}  // namespace NorvelHost

#endif
