#include "NumberText.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace NorvelHost {

bool NumberText::ParseUnsigned(const std::string& text, std::uint64_t max, std::uint64_t& value) {
    if (text.empty()) return false;
    std::uint64_t v = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        if (v > (max - digit) / 10) return false;
        v = v * 10 + digit;
    }
    value = v;
    return true;
}

bool NumberText::ParseReal(const std::string& text, double& value) {
    // strtod skips leading blanks and reads hexadecimal, "inf" and "nan";
    // none of these belongs in a pattern file or an option.
    if (text.empty()) return false;
    const unsigned char first = static_cast<unsigned char>(text[0]);
    if (std::isspace(first)) return false;
    for (const char c : text) {
        const bool allowed = (c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-' || c == 'e' || c == 'E';
        if (!allowed) return false;
    }
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size()) return false;
    if (!std::isfinite(v)) return false;
    // ERANGE also reports underflow to a tiny or zero value, which is still
    // the nearest representable value; only overflow is refused (above).
    value = v;
    return true;
}

std::string NumberText::FormatReal(double value, int digits) {
    std::ostringstream out;
    out.precision(digits);
    out << value;
    return out.str();
}

std::string NumberText::FormatVersion(std::uint32_t version) {
    char text[40];
    std::snprintf(text, sizeof text, "0x%08lx (%lu)", static_cast<unsigned long>(version),
                  static_cast<unsigned long>(version));
    return text;
}

}  // namespace NorvelHost
