#ifndef NORVEL_NNMLTEXT_H
#define NORVEL_NNMLTEXT_H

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

}  // namespace Nnml
}  // namespace Norvel

#endif
