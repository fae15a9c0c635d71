#include <algorithm>
#include <array>
#include <cstddef>
#include <ios>
#include <istream>
#include <limits>
#include <memory>
#include <streambuf>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif


#include "NnmlText.h"
#include "norvel/Paradigm.h"

namespace Norvel {

using Nnml::EqualsNoCase;
using Nnml::LeadingLong;
using Nnml::LeadingReal;

namespace {

// Rough storage costs of the reader's records, for its memory bound.
constexpr std::size_t kTagCost = 192;
constexpr std::size_t kRecordCost = 96;
constexpr std::size_t kIdxCost = 96;

// Element types General to Connection, type codes 1 << 0 to 1 << 6.
constexpr std::size_t kTypes = 7;

ULong InsertionNumber(ULong type) {
    switch (type) {
        case kTypeModel: return 1;
        case kTypeModule: return 2;
        case kTypeLayer: return 3;
        case kTypeTract: return 4;
        case kTypeNode: return 5;
        case kTypeConnection: return 6;
        default: return 0;
    }
}

std::size_t ChainCost(const IDX& index) {
    std::size_t n = 0;
    for (const IDX* cur = &index; !cur->IsNone(); cur = &cur->GetParentIndex()) n += kIdxCost;
    return n;
}

std::size_t RecordCost(const ParTagInfo& record) {
    return kRecordCost + record.name.capacity() + record.value.capacity();
}

// The first record named `name` (names match byte for byte), or null.
ParTagInfo* FindRecord(const std::vector<ParTagInfo*>& pars, const std::string& name) {
    for (ParTagInfo* par : pars) {
        if (par->name == name) return par;
    }
    return nullptr;
}

// Reading position of a stream buffer, for Chars: a buffer's get area is
// reachable only from a class derived from std::streambuf.
class GetArea : public std::streambuf {
public:
    static char* Next(std::streambuf& b) { return (b.*&GetArea::gptr)(); }
    static char* End(std::streambuf& b) { return (b.*&GetArea::egptr)(); }
    // Moves the buffer's reading position n characters on, within its area.
    static void Advance(std::streambuf& b, std::ptrdiff_t n) {
        for (; n > 0; n -= std::numeric_limits<int>::max()) {
            (b.*&GetArea::gbump)(static_cast<int>(std::min<std::ptrdiff_t>(n, std::numeric_limits<int>::max())));
        }
    }
};

// The document's characters one at a time, as `in.get(c)` gives them, read
// straight from the characters the stream's buffer holds: no sentry and no
// update of the buffer per character. The characters taken are committed to
// the buffer (Commit) before anything else reads the stream, so that it
// stands where the same `get` calls would have left it. What `get` does
// besides is kept: a stream that is not good gives nothing and fails; the
// end of input sets eofbit and failbit; an exception from the buffer sets
// badbit (which throws when the stream's exception mask asks for it). The
// tied stream is flushed once, by the sentry that Start takes, instead of
// before every character.
class Chars {
public:
    explicit Chars(std::istream& in) noexcept : in_(in) {}
    Chars(const Chars&) = delete;
    Chars& operator=(const Chars&) = delete;
    ~Chars() { Commit(); }

    // Flushes the tied stream, as the first `get` would.
    static void Start(std::istream& in) { std::istream::sentry enter(in, true); }

    bool Get(char& c) {
        if (next_ == end_) return Refill(c);
        c = *next_++;
        return true;
    }

    // How a token ended: at one of its stop characters, at one character
    // more than it has room for, or because the stream gave out.
    enum Token { kStopped, kTooLong, kFailed };

    // Appends characters to `text` up to the first ' ', '\r', '\n' or '<',
    // which is read and given in `stop`, as a `get` per character would.
    // `room` characters may be appended; the one after them is read and
    // kTooLong returned.
    Token ReadToken(std::string& text, std::size_t room, char& stop) {
        for (;;) {
            // Within the buffer's area, a whole run at once.
            const char* p = FindStop(next_, end_);
            const auto run = static_cast<std::size_t>(p - next_);
            if (run > room) {
                text.append(next_, room);
                next_ += room + 1;
                return kTooLong;
            }
            text.append(next_, run);
            room -= run;
            next_ += run;
            if (next_ != end_) {
                stop = *next_++;
                return kStopped;
            }
            char c;
            if (!Refill(c)) return kFailed;
            if (IsStop(c)) {
                stop = c;
                return kStopped;
            }
            if (room == 0) return kTooLong;
            text.push_back(c);
            --room;
        }
    }

    void Commit() noexcept {
        if (next_ != nullptr) {
            std::streambuf& buffer = *in_.rdbuf();
            GetArea::Advance(buffer, next_ - GetArea::Next(buffer));
        }
        next_ = end_ = nullptr;
    }

private:
    using Traits = std::istream::traits_type;

    static bool IsStop(char c) noexcept { return c == ' ' || c == '\r' || c == '\n' || c == '<'; }

    // The first stop character in [p, end), or end; sixteen at a time.
    static const char* FindStop(const char* p, const char* end) noexcept {
#if defined(__SSE2__) && defined(__GNUC__)
        const __m128i space = _mm_set1_epi8(' ');
        const __m128i cr = _mm_set1_epi8('\r');
        const __m128i lf = _mm_set1_epi8('\n');
        const __m128i open = _mm_set1_epi8('<');
        for (; end - p >= 16; p += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, space), _mm_cmpeq_epi8(v, cr)),
                                             _mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, open)));
            const int mask = _mm_movemask_epi8(hit);
            if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
        }
#endif
        while (p != end && !IsStop(*p)) ++p;
        return p;
    }

    // The buffer's next character, refilling its area when that is used up.
    bool Refill(char& c) {
        Commit();
        if (!in_.good()) {
            in_.setstate(std::ios_base::failbit);
            return false;
        }
        std::istream::int_type ch;
        try {
            std::streambuf& buffer = *in_.rdbuf();
            ch = buffer.sgetc();
            if (!Traits::eq_int_type(ch, Traits::eof())) {
                char* next = GetArea::Next(buffer);
                char* end = GetArea::End(buffer);
                if (next != end) {
                    // A buffered source: read its area from here on.
                    next_ = next;
                    end_ = end;
                    c = *next_++;
                    return true;
                }
                ch = buffer.sbumpc();  // a source without a buffer
            }
        } catch (...) {
            in_.setstate(std::ios_base::badbit);
            return false;
        }
        if (Traits::eq_int_type(ch, Traits::eof())) {
            in_.setstate(std::ios_base::eofbit | std::ios_base::failbit);
            return false;
        }
        c = Traits::to_char_type(ch);
        return true;
    }

    std::istream& in_;
    char* next_ = nullptr;  // the area of the buffer being read, [next_, end_)
    char* end_ = nullptr;
};

// Reads a tag's text up to its '>', leaving out carriage returns and line
// feeds. False when the stream fails; a text beyond the limit fails it.
bool ReadTagText(std::istream& in, Chars& chars, std::string& text) {
    text.clear();
    char c;
    while (chars.Get(c)) {
        if (c == '>') return true;
        if (c == '\r' || c == '\n') continue;
        if (text.size() >= Paradigm::kNnmlMaxTextLength) {
            in.setstate(std::ios_base::failbit);
            return false;
        }
        text.push_back(c);
    }
    return false;
}

// The attribute scan of a tag text from position `p`: calls take(name,
// value) for each attribute; false when the text is malformed. A value is
// found by skipping spaces and double quotes after the '=' and ends at the
// next double quote.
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

}  // namespace

bool Paradigm::GetValueFromString(ParInfo* value, std::string& text) {
    if (value == nullptr) return true;
    const ULong type = value->GetType();
    if (type & ParInfo::kLong) {
        value->SetLong(LeadingLong(text));
    } else if (type & ParInfo::kDiscrete) {
        value->SetDiscrete(LeadingReal(text), 0);
    } else if (type & ParInfo::kContinuous) {
        value->SetContinuous(LeadingReal(text));
    } else if (type & ParInfo::kBoolean) {
        value->SetBoolean(LeadingLong(text) != 0);
    } else if (type & ParInfo::kString) {
        value->SetString(text);
    }
    return true;
}

ULong Paradigm::GetTypeFromString(std::string name) {
    static constexpr struct {
        const char* name;
        ULong type;
    } kTypes[] = {{"General", kTypeGeneral}, {"Model", kTypeModel}, {"Module", kTypeModule},
                  {"Layer", kTypeLayer},     {"Tract", kTypeTract}, {"Node", kTypeNode},
                  {"Connection", kTypeConnection}};
    for (const auto& t : kTypes) {
        if (EqualsNoCase(name, t.name)) return t.type;
    }
    return kTypeNone;
}

bool Paradigm::LoadIndexNNML(IDX& out, std::string path) {
    const std::size_t npos = std::string::npos;
    out = IDX(kTypeGeneral, 0);
    std::size_t pos = 0;
    for (ULong components = 0;; ++components) {
        const IDX enclosing = out;
        out.SetParentIndex(enclosing);
        out.SetType(kTypeNone);
        const std::size_t open = pos > path.size() ? npos : path.find('(', pos);
        if (open == npos) return true;
        // Deeper than any real network; refused before it costs memory.
        if (components >= kNnmlMaxPathComponents) return false;
        const ULong type = GetTypeFromString(path.substr(pos, open - pos));
        if (type == kTypeNone) return false;
        const std::size_t close = path.find(')', open + 1);
        if (close == npos) return false;
        out.SetType(type);
        out.SetIndex(static_cast<ULong>(LeadingLong(path.substr(open + 1, close - open - 1))));
        const std::size_t dot = path.find('.', close);
        if (dot == npos) return true;
        if (dot != close + 1) return false;
        pos = dot + 1;
    }
}

Paradigm::TagInfo* Paradigm::GetTagInfoFromString(std::string text) {
    const std::size_t space = text.find(' ');
    const std::string tagName = text.substr(0, space);
    ULong type = GetTypeFromString(tagName);
    bool isList = false;
    if (type == kTypeNone) {
        if (EqualsNoCase(tagName, "Connections")) {
            type = kTypeConnection;
        } else if (EqualsNoCase(tagName, "Nodes")) {
            type = kTypeNode;
        } else {
            return nullptr;
        }
        isList = true;
    }
    auto tag = std::make_unique<TagInfo>();
    tag->index = IDX(type, 0);
    tag->isList = isList;
    // Neither the General object nor a model takes attributes: a model's
    // index is always 0.
    if (type == kTypeGeneral || type == kTypeModel || space == std::string::npos) return tag.release();

    bool rejected = false;
    const bool wellFormed = ScanAttributes(text, space, [&](const std::string& name, const std::string& value) {
        if (rejected) return;
        if (EqualsNoCase(name, "Index")) {
            tag->index.SetIndex(static_cast<ULong>(LeadingLong(value)));
        } else if (EqualsNoCase(name, "ToNode")) {
            tag->index.SetToNodeIndex(static_cast<ULong>(LeadingLong(value)));
        } else if (EqualsNoCase(name, "ToLayer") || EqualsNoCase(name, "FromLayer")) {
            IDX layer;
            if (!LoadIndexNNML(layer, value)) {
                rejected = true;
            } else if (EqualsNoCase(name, "ToLayer")) {
                tag->index.SetToLayerIndex(layer);
            } else {
                tag->index.SetFromLayerIndex(layer);
            }
        } else if (EqualsNoCase(name, "Name") && tag->name == nullptr) {
            tag->name = new std::string(value);
        } else {
            rejected = true;
        }
    });
    if (!wellFormed || rejected) return nullptr;
    return tag.release();
}

ParTagInfo* Paradigm::GetParTagInfoFromString(std::string text) {
    const std::size_t space = text.find(' ');
    if (!EqualsNoCase(text.substr(0, space), "Par")) return nullptr;
    auto record = std::make_unique<ParTagInfo>();
    if (space == std::string::npos) return record.release();
    const bool wellFormed = ScanAttributes(text, space, [&](const std::string& name, const std::string& value) {
        if (EqualsNoCase(name, "Value")) {
            record->value = value;
        } else if (EqualsNoCase(name, "Name")) {
            record->name = value;
        }
    });
    return wellFormed ? record.release() : nullptr;
}

bool Paradigm::InsertIDX(TagInfo& tag) {
    bool ok = true;
    IDX object = tag.index;
    if (!ExistsObject(object)) {
        const ULong insertion = InsertionNumber(tag.index.GetType());
        if (insertion == 0) return false;
        ParList* general = GetParameterInfo(kTypeGeneral, 0);
        if (general != nullptr) {
            for (std::size_t k = 0; k < general->size(); ++k) {
                ParInfo* method = (*general)[k];
                if (!method->IsMethod() || method->GetMetaInfo() != insertion) continue;
                for (ParInfo* argument : *method->GetArguments()) {
                    ParTagInfo* record = FindRecord(tag.pars, argument->GetName());
                    if (record == nullptr) return false;
                    GetValueFromString(argument, record->value);
                }
                SetActiveObject(tag.index);
                if (!ExecuteMethod(static_cast<ULong>(k), IDX(kTypeGeneral, 0))) ok = false;
                break;
            }
        }
    }
    ParList* list = GetParameterInfo(tag.index.GetType(), 0);
    if (list != nullptr) {
        for (std::size_t j = 0; j < list->size(); ++j) {
            const ParInfo* entry = (*list)[j];
            if (!entry->IsParameter()) continue;
            ParTagInfo* record = FindRecord(tag.pars, entry->GetName());
            if (record == nullptr) continue;
            ParInfo* value = GetParameter(static_cast<ULong>(j), tag.index);
            if (value == nullptr) {
                ok = false;
                break;
            }
            GetValueFromString(value, record->value);
            SetParameter(static_cast<ULong>(j), tag.index, value);
        }
    }
    tag.applied = ok;
    return ok;
}

bool Paradigm::LoadParList(TagInfo& tag, std::istream& in) {
    std::size_t valueBytes = 0;
    return LoadParList(tag, in, valueBytes);
}

bool Paradigm::LoadParList(TagInfo& tag, std::istream& in, std::size_t& valueBytes) {
    if (!tag.isList) return false;
    const bool nodes = tag.index.GetType() == kTypeNode;
    const std::size_t columns = tag.pars.size();
    Chars chars(in);
    std::string cell;
    char c;
    for (bool listEnded = false; !listEnded;) {
        tag.applied = false;
        std::size_t cells = 0;
        std::size_t rowBytes = 0;
        for (;;) {
            do {
                if (!chars.Get(c)) return false;
            } while (c == ' ' || c == '\r' || c == '\n');
            if (c == '<') {
                if (cells > 0) InsertIDX(tag);
                listEnded = true;
                break;
            }
            // The key, or a value read straight into its column's record;
            // the record is applied only once its row is complete.
            std::string& text = cells == 0 ? cell : tag.pars[cells - 1]->value;
            if (cells > 0) valueBytes -= text.capacity();
            text.clear();
            text.push_back(c);
            // The cell ends at a space, a line end or a '<'; past the row's
            // text limit it fails the stream.
            const std::size_t room = rowBytes + 1 >= kNnmlMaxTextLength ? 0 : kNnmlMaxTextLength - rowBytes - 1;
            const Chars::Token token = chars.ReadToken(text, room, c);
            if (cells > 0) valueBytes += text.capacity();
            if (token == Chars::kFailed) return false;
            if (token == Chars::kTooLong) {
                in.setstate(std::ios_base::failbit);
                return false;
            }
            const bool endedAtTag = c == '<';
            rowBytes += text.size();
            if (cells == 0) {
                const ULong key = static_cast<ULong>(LeadingLong(cell));
                if (nodes) {
                    tag.index.SetIndex(key);
                } else {
                    tag.index.SetFromNodeIndex(key);
                }
            }
            ++cells;
            // A '<' right after a cell ends the list as one after a space
            // does: the row is applied with what it has, and the list end
            // follows.
            if (cells == columns + 1 || endedAtTag) {
                InsertIDX(tag);
                listEnded = endedAtTag;
                break;
            }
        }
    }
    // The end tag; only its first characters matter.
    std::string end;
    bool longer = false;
    for (;;) {
        if (!chars.Get(c)) return false;
        if (c == '>') break;
        if (end.size() < 8) {
            end.push_back(c);
        } else {
            longer = true;
        }
    }
    return !longer && (EqualsNoCase(end, "/Parlist") || end == "/");
}

Long Paradigm::LoadNNML(IDX target, std::istream& in) {
    // The open tags, innermost first through `parent`, the storage each
    // holds, and the Par record waiting for its end tag. Unwound
    // iteratively whenever the load ends, an exception included.
    struct Stack {
        TagInfo* current = nullptr;
        ParTagInfo* pending = nullptr;
        std::vector<std::size_t> bytes;  // per open tag, outermost first
        std::size_t held = 0;
        // Open tags per element type, lists in the upper half: a closing tag
        // that names no open element is recognised without a walk.
        std::array<std::size_t, 2 * kTypes + 1> open{};

        static std::size_t Slot(ULong type, bool isList) {
            std::size_t k = 0;
            while (k < kTypes && (ULong{1} << k) != type) ++k;
            return k < kTypes ? k + (isList ? kTypes : 0) : 2 * kTypes;
        }
        static std::size_t Slot(const TagInfo& tag) { return Slot(tag.index.GetType(), tag.isList); }

        // The innermost open element of that kind, or null.
        const TagInfo* Innermost(ULong type, bool isList) const {
            const std::size_t slot = Slot(type, isList);
            if (open[slot] == 0) return nullptr;
            const TagInfo* t = current;
            while (Slot(*t) != slot) t = t->parent;
            return t;
        }
        void Push(std::unique_ptr<TagInfo> tag, std::size_t cost) {
            bytes.push_back(cost);
            ++open[Slot(*tag)];
            held += cost;
            tag->parent = current;
            current = tag.release();
        }
        void Pop() {
            TagInfo* tag = current;
            current = tag->parent;
            --open[Slot(*tag)];
            held -= bytes.back();
            bytes.pop_back();
            delete tag;
        }
        void PopThrough(const TagInfo* tag) {
            for (bool done = false; !done;) {
                done = current == tag;
                Pop();
            }
        }
        ~Stack() {
            delete pending;
            while (current != nullptr) {
                TagInfo* parent = current->parent;
                delete current;
                current = parent;
            }
        }
    };

    try {
        Stack stack;
        std::string text;
        auto refuse = [&in] { in.setstate(std::ios_base::failbit); };
        Chars::Start(in);
        Chars chars(in);
        for (;;) {
            char c;
            do {
                if (!chars.Get(c)) break;
            } while (c != '<');
            if (!in || !ReadTagText(in, chars, text)) break;

            if (stack.pending != nullptr) {
                if (stack.current == nullptr || !(EqualsNoCase(text, "/Par") || text == "/")) break;
                const std::size_t cost = RecordCost(*stack.pending);
                stack.current->pars.push_back(stack.pending);
                stack.pending = nullptr;
                stack.bytes.back() += cost;
                stack.held += cost;
                if (stack.held > kNnmlMaxHeldBytes) {
                    refuse();
                    break;
                }
                continue;
            }

            if (ParTagInfo* record = GetParTagInfoFromString(text)) {
                stack.pending = record;
                continue;
            }

            if (stack.current == nullptr) {
                std::unique_ptr<TagInfo> tag(GetTagInfoFromString(text));
                if (!tag || tag->index.GetType() != target.GetType()) break;
                tag->index = target;
                const std::size_t cost = kTagCost + (tag->name ? tag->name->capacity() : 0);
                stack.Push(std::move(tag), cost);
                continue;
            }

            TagInfo& current = *stack.current;
            if (EqualsNoCase(text, "ParList")) {
                std::size_t& bytes = stack.bytes.back();
                stack.held -= bytes;
                chars.Commit();
                const bool ok = LoadParList(current, in, bytes);
                stack.held += bytes;
                if (!ok) break;
                current.applied = true;
                if (stack.held > kNnmlMaxHeldBytes) {
                    refuse();
                    break;
                }
                continue;
            }

            if (!current.applied && !InsertIDX(current)) break;

            if (!text.empty() && text[0] == '/') {
                // A closing tag ends the innermost open element of the type it
                // names, with every element still open inside it; "/" alone
                // ends the current one. A closing tag that names no open
                // element ("/Par" of an unreadable Par line, a stray or
                // misspelt one) ends nothing.
                const std::string name = text.substr(1, text.find(' ', 1) - 1);
                const TagInfo* match = stack.current;
                if (!name.empty()) {
                    const ULong type = GetTypeFromString(name);
                    if (type != kTypeNone) {
                        match = stack.Innermost(type, false);
                    } else if (EqualsNoCase(name, "Nodes")) {
                        match = stack.Innermost(kTypeNode, true);
                    } else if (EqualsNoCase(name, "Connections")) {
                        match = stack.Innermost(kTypeConnection, true);
                    } else {
                        match = nullptr;
                    }
                }
                if (match == nullptr) continue;
                const bool outermost = match->parent == nullptr;
                stack.PopThrough(match);
                if (outermost) break;
                continue;
            }

            std::unique_ptr<TagInfo> tag(GetTagInfoFromString(text));
            if (!tag) continue;
            if (stack.bytes.size() >= kNnmlMaxDepth) {
                refuse();
                break;
            }
            tag->index.SetParentIndex(current.index);
            const std::size_t cost = kTagCost + (tag->name ? tag->name->capacity() : 0) +
                                     ChainCost(tag->index.GetToLayerIndex()) +
                                     ChainCost(tag->index.GetFromLayerIndex());
            stack.Push(std::move(tag), cost);
            if (stack.held > kNnmlMaxHeldBytes) {
                refuse();
                break;
            }
        }
    } catch (...) {
        // Lack of memory, a stream that throws, or a paradigm that does:
        // nothing may leave the library.
        return -1;
    }

    try {
        if (in.fail()) return -1;
        const std::streamoff pos = in.tellg();
        if (pos < 0 || pos > std::numeric_limits<Long>::max()) return -1;
        return static_cast<Long>(pos);
    } catch (...) {
        return -1;
    }
}

}  // namespace Norvel
