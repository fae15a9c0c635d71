#ifndef NORVEL_NNML_GRAMMAR_H
#define NORVEL_NNML_GRAMMAR_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "NnmlText.h"
#include "norvel/NorvelTypes.h"
#include "norvel/Paradigm.h"

namespace Norvel {
namespace Nnml {

// The syntax of NNML as the reader reads it, in one place: the reader
// (Paradigm::LoadNNML) and the host's watcher of a streamed document
// (NorvelHost::LoadCheck, through Nnml::Scanner) both decide with these
// what the bytes of a document are. The reader is lenient with what it finds (numbers read as
// far as they go, unknown elements passed over); the watcher reports, from
// the same decisions, what a strict load refuses.

// The reader's limits (Paradigm declares them for hosts).
constexpr std::size_t kMaxTextLength = Paradigm::kNnmlMaxTextLength;
constexpr std::size_t kMaxDepth = Paradigm::kNnmlMaxDepth;
constexpr std::size_t kMaxHeldBytes = Paradigm::kNnmlMaxHeldBytes;
constexpr std::size_t kMaxPathComponents = Paradigm::kNnmlMaxPathComponents;

// A tag's text runs from '<' to '>'; line ends in it are dropped, and it
// may hold kMaxTextLength characters.
inline bool DroppedInTag(char c) noexcept { return c == '\r' || c == '\n'; }

// The cells of a list are separated by spaces and line ends (a tab is part
// of a cell); a '<' ends the cell and the list. A row is the key and one
// cell per column; the cells of one row together may hold kMaxTextLength
// characters.
inline bool EndsCell(char c) noexcept { return c == ' ' || c == '\r' || c == '\n' || c == '<'; }
inline bool BetweenCells(char c) noexcept { return c == ' ' || c == '\r' || c == '\n'; }
// Characters a cell may still take after its first, in a row that holds
// `rowBytes` before it.
inline std::size_t CellRoom(std::size_t rowBytes) noexcept {
    return rowBytes + 1 >= kMaxTextLength ? 0 : kMaxTextLength - rowBytes - 1;
}

// The text the reader takes as a list's end tag: its first characters up to
// '>', line ends included; "/ParList" or "/" ends the list, anything else
// ends the load.
constexpr std::size_t kListEndKept = 8;
bool IsListEnd(const std::string& text, bool longer) noexcept;

// The attributes of a tag's text from position `p`: calls take(name, value)
// for each; false when the text is malformed. A name runs to a space or '=';
// its value is found by skipping spaces and double quotes after the '=' and
// ends at the next double quote.
template <typename Take>
bool ScanAttributes(const std::string& text, std::size_t p, Take take) {
    const std::size_t npos = std::string::npos;
    for (;;) {
        const std::size_t q = text.find_first_not_of(' ', p);
        if (q == npos) return true;
        const std::size_t e = text.find_first_of(" =", q);
        if (e == npos) return false;
        const std::size_t eq = text.find('=', e);
        if (eq == npos) return false;
        const std::size_t v = text.find_first_not_of(" \"", eq + 1);
        if (v == npos) return false;
        const std::size_t quote = text.find('"', v);
        if (quote == npos) return false;
        take(text.substr(q, e - q), text.substr(v, quote - v));
        p = quote + 1;
    }
}

// The name of an element type as documents spell it ("General" to
// "Connection"), or null for any other code; the name of the list of nodes
// or connections ("Nodes", "Connections"), or null.
const char* ElementName(ULong type) noexcept;
const char* ListName(ULong type) noexcept;
// The element type a name spells ("General" to "Connection", any case), or
// kTypeNone.
ULong TypeNamed(const std::string& name) noexcept;
// The list a name spells: "Nodes" (kTypeNode) or "Connections"
// (kTypeConnection), any case; kTypeNone otherwise.
ULong ListNamed(const std::string& name) noexcept;

// An index path such as "Layer(2)" or "Layer(1).Node(3)": calls
// visit(type, index) for each component, outermost first (the index read as
// LeadingLong reads it), and visit(kTypeNone, 0) where the text ends without
// a component (after a '.', or with none at all); false when the path is
// malformed or has more than kMaxPathComponents components.
template <typename Visit>
bool ReadPath(const std::string& path, Visit visit) {
    const std::size_t npos = std::string::npos;
    std::size_t pos = 0;
    for (std::size_t components = 0;; ++components) {
        const std::size_t open = pos > path.size() ? npos : path.find('(', pos);
        if (open == npos) {
            // Nothing more, or a last step after a '.': a component of no type.
            visit(kTypeNone, ULong{0});
            return true;
        }
        if (components >= kMaxPathComponents) return false;
        const ULong type = TypeNamed(path.substr(pos, open - pos));
        if (type == kTypeNone) return false;
        const std::size_t close = path.find(')', open + 1);
        if (close == npos) return false;
        visit(type, static_cast<ULong>(LeadingLong(path.substr(open + 1, close - open - 1))));
        const std::size_t dot = path.find('.', close);
        if (dot == npos) return true;
        if (dot != close + 1) return false;
        pos = dot + 1;
    }
}

// An opening tag of an element or a list, as the reader takes it.
struct ElementTag {
    // Why the reader passes over the tag (kNone: it takes it).
    enum Fault { kNone, kUnknownName, kMalformed, kUnknownAttribute, kSecondName, kBadPath };

    ULong type = kTypeNone;
    bool isList = false;
    Fault fault = kNone;
    std::string attribute;  // the attribute a fault names
    // The attributes (General and Model take none: theirs are not read).
    bool hasIndex = false;
    bool hasToNode = false;
    ULong index = 0;
    ULong toNode = 0;
    std::string indexText;  // as written
    std::string toNodeText;
    std::string toLayer;  // index paths, as written
    std::string fromLayer;
    bool hasName = false;
    std::string name;
    // Attributes given more than once, where the last one counts ("Index").
    std::vector<std::string> repeated;
};
// False when the reader passes over the tag, with `tag.fault` saying why.
bool ReadElementTag(const std::string& text, ElementTag& tag);

// A Par line's opening tag: "Par" and its attributes. The last Name and the
// last Value count; other attributes are passed over.
struct ParLine {
    std::string name;
    std::string value;
    bool hasValue = false;
    std::size_t names = 0;
    std::size_t values = 0;
    std::vector<std::string> others;  // attributes passed over
};
// False when `text` is no well-formed Par line.
bool ReadParLine(const std::string& text, ParLine& par);

// What a tag means where it stands. After a Par line the next tag is its
// end ("/Par" or "/", any case), else the load ends there; "ParList" starts
// the current element's list (the tag after the list is the list's end);
// a tag starting with '/' closes; any other opens an element, or is passed
// over when the reader does not know it. The outermost tag must open the
// load's target.
enum class TagRole { kParEnd, kNotParEnd, kPar, kList, kClose, kOpen };
TagRole RoleOf(const std::string& text, bool parPending, ParLine& par);

// What a closing tag closes: the innermost open element of the type it
// names, with everything still open inside it; "/" alone the current one;
// a name of no element nothing.
enum class Closes { kCurrent, kNamed, kNothing };
Closes ReadClosingTag(const std::string& text, ULong& type, bool& isList);

// Numbers as a strict load takes them: the whole text a decimal number
// (sign, digits, point, exponent) that is finite as a double; a whole
// number of decimal digits up to `most`. The reader itself reads with
// LeadingReal and LeadingLong.
bool IsFiniteDecimal(const char* text, std::size_t size);
bool ReadWhole(const std::string& text, std::uint64_t most, std::uint64_t& value);

}  // namespace Nnml
}  // namespace Norvel

#endif
