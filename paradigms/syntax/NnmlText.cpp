/*
 * Converts between numbers and text with from_chars and to_chars, so the process locale plays no
 * part. The two Leading functions work alike: skip blanks, take the sign, read a magnitude, apply
 * the sign last, and ignore whatever follows the number. The Append functions extend the caller's
 * string and match stream output only under the conditions WritesPlainNumbers tests, so that test
 * belongs before them. No state is kept between calls.
 */
#include "NnmlText.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <ios>
#include <limits>
#include <locale>
#include <system_error>

namespace Norvel {
namespace Nnml {

namespace {

char Lower(char c) noexcept { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) noexcept { return IsDigit(c) || (Lower(c) >= 'a' && Lower(c) <= 'f'); }

// Whether the number that from_chars found out of range in [p, end) has a
// magnitude of at least one (overflow) rather than below (underflow): the
// power of the leading non-zero digit plus the exponent decides.
bool IsOverflow(const char* p, const char* end, bool hex) noexcept {
    auto digit = hex ? IsHexDigit : IsDigit;
    // A hexadecimal exponent is a power of two, so each digit there moves the point by four; a
    // decimal digit moves it by one.
    const std::int64_t perDigit = hex ? 4 : 1;
    std::int64_t lead = 0;
    bool seen = false;
    for (; p < end && digit(*p); ++p) {
        if (seen || *p != '0') {
            if (seen) lead += perDigit;
            seen = true;
        }
    }
    if (p < end && *p == '.') {
        ++p;
        for (; p < end && digit(*p); ++p) {
            // Zeros after the point lower the power until the first non-zero digit: 0.001e5 gives
            // lead -3, and with exponent 5 the sum 2 means overflow.
            if (!seen) {
                lead -= perDigit;
                if (*p != '0') seen = true;
            }
        }
    }
    std::int64_t exponent = 0;
    if (p < end && Lower(*p) == (hex ? 'p' : 'e')) {
        ++p;
        bool negative = false;
        if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
        for (; p < end && IsDigit(*p); ++p) {
            // Growth stops past this bound, so the exponent stays below ten thousand million and
            // cannot overflow 64 bits however many digits follow.
            if (exponent < 1000000000) exponent = exponent * 10 + (*p - '0');
        }
        if (negative) exponent = -exponent;
    }
    return lead + exponent >= 0;
}

}  // namespace

bool EqualsNoCase(const std::string& a, const char* b) noexcept {
    std::size_t i = 0;
    for (; i < a.size(); ++i) {
        // The end of b is tested first, so a longer a never reads past it; the last test rejects a
        // longer b.
        if (b[i] == '\0' || Lower(a[i]) != Lower(b[i])) return false;
    }
    return b[i] == '\0';
}

Long LeadingLong(const std::string& text) noexcept {
    const char* p = text.c_str();
    const char* end = p + text.size();
    while (p < end && IsCSpace(*p)) ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    // The negative limit is one larger, 2147483648 against 2147483647. Stopping at it keeps v far
    // inside 64 bits, and negating there before narrowing is exact.
    const std::int64_t limit = negative ? -static_cast<std::int64_t>(std::numeric_limits<Long>::min())
                                        : std::numeric_limits<Long>::max();
    std::int64_t v = 0;
    for (; p < end && IsDigit(*p); ++p) {
        v = v * 10 + (*p - '0');
        if (v >= limit) {
            v = limit;
            break;
        }
    }
    return static_cast<Long>(negative ? -v : v);
}

double LeadingReal(const std::string& text) noexcept {
    const char* p = text.c_str();
    const char* end = p + text.size();
    while (p < end && IsCSpace(*p)) ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    double v = 0.0;
    bool hex = false;
    std::from_chars_result r{p, std::errc::invalid_argument};
    if (end - p >= 2 && p[0] == '0' && Lower(p[1]) == 'x') {
        // "0x" needs a hexadecimal digit after it (the point may come
        // first); otherwise the conversion reads the "0" alone.
        const char* q = p + 2;
        // Looks ahead without moving p: 0x.8 reads as 0.5, while 0xg yields only the zero.
        if (q < end && *q == '.') ++q;
        if (q < end && IsHexDigit(*q)) {
            hex = true;
            // from_chars accepts no 0x prefix, even in hexadecimal format.
            p += 2;
            r = std::from_chars(p, end, v, std::chars_format::hex);
        } else {
            return negative ? -0.0 : 0.0;
        }
    } else {
        r = std::from_chars(p, end, v, std::chars_format::general);
    }
    // from_chars leaves v unchanged here, so the text decides: 1e400 becomes infinity, 1e-400
    // zero.
    if (r.ec == std::errc::result_out_of_range) {
        v = IsOverflow(p, end, hex) ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (r.ec != std::errc()) {
        v = 0.0;
    }
    return negative ? -v : v;
}

bool WritesPlainNumbers(const std::ostream& out) {
    // Flags that leave numbers alone when no field width is set.
    const std::ios_base::fmtflags harmless = std::ios_base::dec | std::ios_base::skipws | std::ios_base::left |
                                             std::ios_base::right | std::ios_base::internal |
                                             std::ios_base::boolalpha;
    if ((out.flags() & ~harmless) != 0 || out.width() != 0) return false;
    // The upper bound also sizes the buffer in AppendReal.
    if (out.precision() < 0 || out.precision() > kMaxPlainPrecision) return false;
    return out.getloc() == std::locale::classic();
}

void AppendInteger(std::string& text, ULong v) {
    char digits[16];
    const std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, v);
    // to_chars writes no terminator; r.ptr marks the end.
    text.append(digits, r.ptr);
}

void AppendInteger(std::string& text, Long v) {
    // The longest value, -2147483648, takes 11 characters, so the result needs no error test.
    char digits[16];
    const std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, v);
    text.append(digits, r.ptr);
}

bool AppendReal(std::string& text, double v, int precision) {
    if (!std::isfinite(v)) return false;
    // Sign, kMaxPlainPrecision digits, point, and an exponent of three digits.
    char digits[kMaxPlainPrecision + 16];
    const std::to_chars_result r =
        std::to_chars(digits, digits + sizeof digits, v, std::chars_format::general, precision);
    // Too large a precision can exhaust the buffer; to_chars then reports an error, and text stays
    // untouched.
    if (r.ec != std::errc()) return false;
    text.append(digits, r.ptr);
    return true;
}

}  // namespace Nnml
}  // namespace Norvel
