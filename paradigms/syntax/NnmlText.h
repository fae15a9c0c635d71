#ifndef NORVEL_NNMLTEXT_H
#define NORVEL_NNMLTEXT_H

#include <ostream>
#include <string>

#include "norvel/NorvelTypes.h"

namespace Norvel {
namespace Nnml {

// The white space the C library's number conversions skip.
inline bool IsCSpace(char c) noexcept {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// ASCII letters compared without regard to case.
bool EqualsNoCase(const std::string& a, const char* b) noexcept;

// The leading integer of `text` as the standard text-to-long conversion reads
// it with a 32-bit long: white space skipped, an optional sign, decimal
// digits; saturated at the limits of Long; 0 when there is no number.
Long LeadingLong(const std::string& text) noexcept;

// The leading real number of `text` as the standard text-to-real conversion
// reads it in the "C" locale (decimal and hexadecimal forms, inf, nan),
// whatever locale the process has set: overflow gives a signed infinity,
// underflow a signed zero; 0 when there is no number.
double LeadingReal(const std::string& text) noexcept;

// Whether `out` writes numbers as the Append functions below do, so that
// text put together with them is what `out << value` would write: no field
// width; no flag that changes a number (base, sign, point, case, fixed or
// scientific notation) nor unitbuf; a precision from 0 to kMaxPlainPrecision;
// and the "C" locale, whose decimal point is '.' and which groups no digits.
// The formatting state cannot change while the writer runs, so one test
// holds for a whole document.
constexpr std::streamsize kMaxPlainPrecision = 40;
bool WritesPlainNumbers(const std::ostream& out);

// Decimal integers, as `out << v` writes them under WritesPlainNumbers.
void AppendInteger(std::string& text, ULong v);
void AppendInteger(std::string& text, Long v);

// `v` in general notation with `precision` significant digits (0 counts as
// 1), as `out << v` writes it under WritesPlainNumbers: the %g conversion,
// which std::to_chars defines its general form by. False, and nothing
// appended, for infinities and NaNs, whose text is the platform's own.
bool AppendReal(std::string& text, double v, int precision);

}  // namespace Nnml
}  // namespace Norvel

#endif
