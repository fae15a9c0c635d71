#include "NumberText.h"

#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <system_error>

#include "NnmlGrammar.h"

namespace NorvelHost {

bool NumberText::ParseUnsigned(const std::string& text, std::uint64_t max, std::uint64_t& value) {
    // Decimal digits only, as a document's node numbers are read.
    return Norvel::Nnml::ReadWhole(text, max, value);
}

bool NumberText::ParseReal(const std::string& text, double& value) { return ParseReal(text.data(), text.size(), value); }

bool NumberText::ParseReal(const char* text, std::size_t size, double& value) {
    // Only the characters of decimal notation: no blanks, hexadecimal,
    // "inf" or "nan", none of which belongs in a pattern file or an option.
    for (std::size_t i = 0; i < size; ++i) {
        const char c = text[i];
        const bool allowed = (c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-' || c == 'e' || c == 'E';
        if (!allowed) return false;
    }
    const char* first = text;
    const char* last = text + size;
    if (first != last && *first == '+') {
        ++first;
        if (first == last || *first == '+' || *first == '-') return false;
    }
    double v = 0.0;
    const std::from_chars_result r = std::from_chars(first, last, v);
    if (r.ptr != last) return false;
    if (r.ec == std::errc::result_out_of_range) {
        // Overflow is refused (below); underflow gives the nearest value,
        // which the C library tells apart.
        const std::string copy(text, size);
        v = std::strtod(copy.c_str(), nullptr);
    } else if (r.ec != std::errc()) {
        return false;
    }
    if (!std::isfinite(v)) return false;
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
