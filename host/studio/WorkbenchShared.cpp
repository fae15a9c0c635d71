/*
 * Packs lists of doubles into base 64 text and reads checked fields out of a command's JSON. The
 * readers return false with an error naming the field. A count or a real may be missing or null,
 * while a text must be there.
 */
#include "WorkbenchShared.h"

#include <cmath>
#include <cstring>

#include "ObjectCodec.h"
#include "ObjectTypes.h"

namespace NorvelStudio {
namespace WorkbenchShared {

// Built at the first call and kept until the program ends, so callers may hold the reference.
const IDX& General() {
    static const IDX general(Norvel::kTypeGeneral, 0);
    return general;
}

const char* TypeName(ULong type) { return NorvelHost::ObjectTypes::Name(type); }

namespace {

std::string Base64(const void* data, std::size_t size) {
    static const char table[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const auto* p = static_cast<const unsigned char*>(data);
    std::string out;
    out.reserve((size + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < size; i += 3) {
        // Three bytes become four 6-bit table positions: 1, 2, 3 give 0, 16, 8, 3, written "AQID".
        const unsigned v = (p[i] << 16) | (p[i + 1] << 8) | p[i + 2];
        out += table[v >> 18];
        out += table[(v >> 12) & 63];
        out += table[(v >> 6) & 63];
        out += table[v & 63];
    }
    // Pads the last group: one left-over byte gives two characters and "==", two give three and
    // "=". A single double, 8 bytes, leaves two.
    if (i < size) {
        const unsigned v = (p[i] << 16) | (i + 1 < size ? p[i + 1] << 8 : 0);
        out += table[v >> 18];
        out += table[(v >> 12) & 63];
        out += i + 1 < size ? table[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

}  // namespace

std::string EncodeValues(const std::vector<double>& values) {
    std::vector<unsigned char> bytes(values.size() * 8);
    for (std::size_t i = 0; i < values.size(); ++i) {
        std::uint64_t bits;
        std::memcpy(&bits, &values[i], 8);
        for (int b = 0; b < 8; ++b) bytes[i * 8 + b] = static_cast<unsigned char>(bits >> (8 * b));
    }
    return Base64(bytes.data(), bytes.size());
}

bool ReadCount(const json& request, const char* key, std::uint64_t fallback, std::uint64_t max, std::uint64_t& value,
               std::string& error) {
    const auto it = request.find(key);
    if (it == request.end() || it->is_null()) {
        value = fallback;
        return true;
    }
    // The sign is tested before the unsigned conversion, which would turn -1 into a huge count. A
    // number written as 5.0 is a real and is refused.
    if (!it->is_number_integer() || (!it->is_number_unsigned() && it->get<std::int64_t>() < 0) ||
        it->get<std::uint64_t>() > max) {
        error = std::string("\"") + key + "\" must be a whole number from 0 to " + std::to_string(max);
        return false;
    }
    value = it->get<std::uint64_t>();
    return true;
}

// Leaves the value untouched when the field is missing or null, so the caller sets its own default
// and looks at the flag.
bool ReadReal(const json& request, const char* key, bool& given, double& value, std::string& error) {
    const auto it = request.find(key);
    given = it != request.end() && !it->is_null();
    if (!given) return true;
    if (!it->is_number() || !std::isfinite(ObjectCodec::Real(*it))) {
        error = std::string("\"") + key + "\" must be a finite number";
        return false;
    }
    value = ObjectCodec::Real(*it);
    return true;
}

bool ReadText(const json& request, const char* key, std::size_t max, std::string& value, std::string& error) {
    const auto it = request.find(key);
    if (it == request.end() || !it->is_string()) {
        error = std::string("\"") + key + "\" must be a text";
        return false;
    }
    // The length is that of the stored bytes, measured by reference before anything is copied.
    if (it->get_ref<const std::string&>().size() > max) {
        error = std::string("\"") + key + "\" is longer than " + std::to_string(max) + " characters";
        return false;
    }
    value = it->get<std::string>();
    return true;
}

}  // namespace WorkbenchShared
}  // namespace NorvelStudio
