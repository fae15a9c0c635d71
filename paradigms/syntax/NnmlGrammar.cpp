/*
 * Decides what the pieces of an NNML document mean: names become type codes, tag texts become
 * filled structures, and number texts are checked against strict forms. RoleOf comes first for a
 * tag; its answer tells the caller whether the text belongs with ReadElementTag, ReadClosingTag or
 * the ParLine it has just filled. The functions keep no state between calls, so whatever depends
 * on earlier tags, such as a pending Par line, is passed in.
 */
#include "NnmlGrammar.h"

#include <cmath>

namespace Norvel {
namespace Nnml {

// `longer` says that characters were cut off after the kept ones. "/ParListX" is kept as
// "/ParList", and only this flag tells it from a real end tag.
bool IsListEnd(const std::string& text, bool longer) noexcept {
    return !longer && (EqualsNoCase(text, "/Parlist") || text == "/");
}

namespace {

// The element names, by type code 1 << 0 to 1 << 6.
constexpr const char* kElementNames[] = {"General", "Model", "Module", "Layer", "Tract", "Node", "Connection"};

}  // namespace

const char* ElementName(ULong type) noexcept {
    // The position in the table is the bit number, so its order is fixed by the type codes: code 4
    // is bit 2, "Module". Zero or a combination of bits matches no entry.
    for (std::size_t k = 0; k < sizeof kElementNames / sizeof kElementNames[0]; ++k) {
        if (type == (ULong{1} << k)) return kElementNames[k];
    }
    return nullptr;
}

const char* ListName(ULong type) noexcept {
    return type == kTypeNode ? "Nodes" : type == kTypeConnection ? "Connections" : nullptr;
}

ULong TypeNamed(const std::string& name) noexcept {
    for (std::size_t k = 0; k < sizeof kElementNames / sizeof kElementNames[0]; ++k) {
        if (EqualsNoCase(name, kElementNames[k])) return ULong{1} << k;
    }
    return kTypeNone;
}

ULong ListNamed(const std::string& name) noexcept {
    // ListName is asked only for the two types that have a list name, so the comparison does not
    // receive null.
    if (EqualsNoCase(name, ListName(kTypeNode))) return kTypeNode;
    if (EqualsNoCase(name, ListName(kTypeConnection))) return kTypeConnection;
    return kTypeNone;
}

bool ReadElementTag(const std::string& text, ElementTag& tag) {
    tag = ElementTag();
    const std::size_t space = text.find(' ');
    // Without a space the count is npos and the whole text is the name.
    const std::string tagName = text.substr(0, space);
    tag.type = TypeNamed(tagName);
    if (tag.type == kTypeNone) {
        tag.type = ListNamed(tagName);
        if (tag.type == kTypeNone) {
            tag.fault = ElementTag::kUnknownName;
            return false;
        }
        tag.isList = true;
    }
    // Neither the General object nor a model takes attributes: a model's
    // index is always 0.
    if (tag.type == kTypeGeneral || tag.type == kTypeModel || space == std::string::npos) return true;

    // Keeps the first fault, so that a later one, including the check after the scan, cannot
    // replace it.
    auto fail = [&tag](ElementTag::Fault fault, const std::string& attribute) {
        if (tag.fault != ElementTag::kNone) return;
        tag.fault = fault;
        tag.attribute = attribute;
    };
    bool seenIndex = false, seenToNode = false, seenTo = false, seenFrom = false;
    auto repeat = [&tag](bool& seen, const std::string& name) {
        if (seen) tag.repeated.push_back(name);
        seen = true;
    };
    // ScanAttributes cannot be stopped from inside, so after a fault the callback ignores the
    // remaining attributes while the scan runs on.
    const bool wellFormed = ScanAttributes(text, space, [&](const std::string& name, const std::string& value) {
        // The first attribute the reader refuses ends the scan.
        if (tag.fault != ElementTag::kNone) return;
        if (EqualsNoCase(name, "Index")) {
            repeat(seenIndex, name);
            tag.hasIndex = true;
            // Reads as far as the digits go: "12x" gives 12 and "x" gives 0. The text is kept
            // beside the number so that a stricter caller can check it.
            tag.index = static_cast<ULong>(LeadingLong(value));
            tag.indexText = value;
        } else if (EqualsNoCase(name, "ToNode")) {
            repeat(seenToNode, name);
            tag.hasToNode = true;
            tag.toNode = static_cast<ULong>(LeadingLong(value));
            tag.toNodeText = value;
        } else if (EqualsNoCase(name, "ToLayer") || EqualsNoCase(name, "FromLayer")) {
            const bool to = EqualsNoCase(name, "ToLayer");
            repeat(to ? seenTo : seenFrom, name);
            // The visitor does nothing because only the form of the path matters here; the text
            // itself is stored for later use.
            if (!ReadPath(value, [](ULong, ULong) {})) {
                fail(ElementTag::kBadPath, name);
            } else {
                (to ? tag.toLayer : tag.fromLayer) = value;
            }
        } else if (EqualsNoCase(name, "Name")) {
            // A second Name is a fault, unlike a second Index or ToNode, where the later value
            // replaces the earlier one.
            if (tag.hasName) {
                fail(ElementTag::kSecondName, name);
            } else {
                tag.hasName = true;
                tag.name = value;
            }
        } else {
            fail(ElementTag::kUnknownAttribute, name);
        }
    });
    if (!wellFormed) fail(ElementTag::kMalformed, "");
    return tag.fault == ElementTag::kNone;
}

bool ReadParLine(const std::string& text, ParLine& par) {
    // Cleared before the name is tested, so a text that is no Par line leaves nothing from an
    // earlier one behind.
    par = ParLine();
    const std::size_t space = text.find(' ');
    if (!EqualsNoCase(text.substr(0, space), "Par")) return false;
    if (space == std::string::npos) return true;
    return ScanAttributes(text, space, [&par](const std::string& name, const std::string& value) {
        if (EqualsNoCase(name, "Value")) {
            par.value = value;
            par.hasValue = true;
            ++par.values;
        } else if (EqualsNoCase(name, "Name")) {
            par.name = value;
            ++par.names;
        } else {
            par.others.push_back(name);
        }
    });
}

// The order of the tests matters. A pending Par line accepts nothing but its end, so even another
// Par is kNotParEnd, and `par` keeps its contents. Otherwise `par` is overwritten whatever the tag
// is. A malformed Par line ends up as kOpen, and ReadElementTag then refuses it with kUnknownName.
TagRole RoleOf(const std::string& text, bool parPending, ParLine& par) {
    if (parPending) return EqualsNoCase(text, "/Par") || text == "/" ? TagRole::kParEnd : TagRole::kNotParEnd;
    if (ReadParLine(text, par)) return TagRole::kPar;
    if (EqualsNoCase(text, "ParList")) return TagRole::kList;
    if (!text.empty() && text[0] == '/') return TagRole::kClose;
    return TagRole::kOpen;
}

Closes ReadClosingTag(const std::string& text, ULong& type, bool& isList) {
    // Expects the leading '/'. In "/Layer x" the space is at 6, so five characters are taken:
    // "Layer". For "/" alone the name is empty, and `type` and `isList` are left untouched.
    const std::string name = text.substr(1, text.find(' ', 1) - 1);
    if (name.empty()) return Closes::kCurrent;
    isList = false;
    type = TypeNamed(name);
    if (type != kTypeNone) return Closes::kNamed;
    type = ListNamed(name);
    isList = type != kTypeNone;
    return isList ? Closes::kNamed : Closes::kNothing;
}

bool IsFiniteDecimal(const char* p, std::size_t size) {
    // The syntax alone settles nearly every number; only one that may pass
    // the largest double is converted.
    const char* end = p + size;
    const char* q = p;
    if (q != end && (*q == '+' || *q == '-')) ++q;
    std::size_t whole = 0;
    for (; q != end && *q >= '0' && *q <= '9'; ++q) ++whole;
    std::size_t digits = whole;
    if (q != end && *q == '.') {
        for (++q; q != end && *q >= '0' && *q <= '9'; ++q) ++digits;
    }
    // One digit on either side of the point is enough: "5." and ".5" pass, "." does not.
    if (digits == 0) return false;
    long exponent = 0;
    if (q != end && (*q == 'e' || *q == 'E')) {
        ++q;
        bool negative = false;
        if (q != end && (*q == '+' || *q == '-')) negative = *q++ == '-';
        if (q == end) return false;
        for (; q != end && *q >= '0' && *q <= '9'; ++q) {
            // Stops growing once it reaches 100000, so a long run of digits cannot overflow, yet
            // every digit is still consumed and checked.
            if (exponent < 100000) exponent = exponent * 10 + (*q - '0');
        }
        if (negative) exponent = -exponent;
    }
    if (q != end) return false;
    // The magnitude is below ten to the power whole + exponent: "12.5e3" gives 2 + 3 = 5, and
    // 12500 is below 100000. Under 300 it is well within a double. "1e400" gives 401, is converted
    // to infinity and refused, while "0e999" is converted to 0 and accepted.
    if (static_cast<long>(whole) + exponent < 300) return true;
    return std::isfinite(LeadingReal(std::string(p, size)));
}

bool ReadWhole(const std::string& text, std::uint64_t most, std::uint64_t& value) {
    if (text.empty()) return false;
    std::uint64_t v = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        // Tests before multiplying, so `v` cannot overflow. With `most` 255 and v = 25, digit 5
        // gives 250 / 10 = 25 and passes; digit 6 gives 249 / 10 = 24 and is refused.
        if (v > (most - digit) / 10) return false;
        v = v * 10 + digit;
    }
    // Set only on success; a refused text leaves the caller's value as it was.
    value = v;
    return true;
}

}  // namespace Nnml
}  // namespace Norvel
