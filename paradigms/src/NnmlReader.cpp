#include <array>
#include <cstddef>
#include <ios>
#include <istream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Chars.h"
#include "NnmlText.h"
#include "norvel/Paradigm.h"

namespace Norvel {

using Nnml::Chars;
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

ULong InsertionOf(ULong type) {
    switch (type) {
        case kTypeModel: return kInsertsModel;
        case kTypeModule: return kInsertsModule;
        case kTypeLayer: return kInsertsLayer;
        case kTypeTract: return kInsertsTract;
        case kTypeNode: return kInsertsNode;
        case kTypeConnection: return kInsertsConnection;
        default: return kInsertsNothing;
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

// The open tags of a load, innermost first through `parent`, the storage
// each holds, and the Par record waiting for its end tag. Unwound
// iteratively whenever the load ends, an exception included. A template
// only because the reader's tag record is private to Paradigm.
template <typename Tag>
class OpenTags {
public:
    OpenTags() = default;
    OpenTags(const OpenTags&) = delete;
    OpenTags& operator=(const OpenTags&) = delete;
    ~OpenTags() {
        delete pending;
        while (current != nullptr) {
            Tag* parent = current->parent;
            delete current;
            current = parent;
        }
    }

    // The innermost open element of that kind, or null.
    const Tag* Innermost(ULong type, bool isList) const {
        const std::size_t slot = Slot(type, isList);
        if (open_[slot] == 0) return nullptr;
        const Tag* t = current;
        while (Slot(*t) != slot) t = t->parent;
        return t;
    }
    void Push(std::unique_ptr<Tag> tag, std::size_t cost) {
        bytes_.push_back(cost);
        ++open_[Slot(*tag)];
        held_ += cost;
        tag->parent = current;
        current = tag.release();
    }
    // Closes `tag` with every element still open inside it.
    void PopThrough(const Tag* tag) {
        for (bool done = false; !done;) {
            done = current == tag;
            Pop();
        }
    }
    std::size_t Depth() const { return bytes_.size(); }
    // The storage the current element holds, to be changed through Hold.
    std::size_t& CurrentBytes() { return bytes_.back(); }
    void Hold(std::size_t more) { held_ += more; }
    void Release(std::size_t less) { held_ -= less; }
    bool OverLimit() const { return held_ > Paradigm::kNnmlMaxHeldBytes; }

    Tag* current = nullptr;
    ParTagInfo* pending = nullptr;

private:
    static std::size_t Slot(ULong type, bool isList) {
        std::size_t k = 0;
        while (k < kTypes && (ULong{1} << k) != type) ++k;
        return k < kTypes ? k + (isList ? kTypes : 0) : 2 * kTypes;
    }
    static std::size_t Slot(const Tag& tag) { return Slot(tag.index.GetType(), tag.isList); }

    void Pop() {
        Tag* tag = current;
        current = tag->parent;
        --open_[Slot(*tag)];
        held_ -= bytes_.back();
        bytes_.pop_back();
        delete tag;
    }

    std::vector<std::size_t> bytes_;  // per open tag, outermost first
    std::size_t held_ = 0;
    // Open tags per element type, lists in the upper half: a closing tag that
    // names no open element is recognised without a walk.
    std::array<std::size_t, 2 * kTypes + 1> open_{};
};

// What the load does after a tag.
enum class Next {
    kRead,    // reads on
    kEnd,     // ends: the outermost element closed, or the document is malformed
    kRefuse,  // past a limit: fails the stream and ends
};

// The end of a Par line: the waiting record joins the current element.
template <typename Tag>
Next EndPar(OpenTags<Tag>& open, const std::string& text) {
    if (open.current == nullptr || !(EqualsNoCase(text, "/Par") || text == "/")) return Next::kEnd;
    const std::size_t cost = RecordCost(*open.pending);
    open.current->pars.push_back(open.pending);
    open.pending = nullptr;
    open.CurrentBytes() += cost;
    open.Hold(cost);
    return open.OverLimit() ? Next::kRefuse : Next::kRead;
}

// An opening tag, read into `tag` (null: not one the reader knows). The
// outermost must be of the target's type and stands for the target; an
// unknown one inside it is passed over.
template <typename Tag>
Next OpenTag(OpenTags<Tag>& open, std::unique_ptr<Tag> tag, const IDX& target) {
    const std::size_t nameCost = tag && tag->name ? tag->name->capacity() : 0;
    if (open.current == nullptr) {
        if (!tag || tag->index.GetType() != target.GetType()) return Next::kEnd;
        tag->index = target;
        open.Push(std::move(tag), kTagCost + nameCost);
        return Next::kRead;
    }
    if (!tag) return Next::kRead;
    if (open.Depth() >= Paradigm::kNnmlMaxDepth) return Next::kRefuse;
    tag->index.SetParentIndex(open.current->index);
    const std::size_t cost =
        kTagCost + nameCost + ChainCost(tag->index.GetToLayerIndex()) + ChainCost(tag->index.GetFromLayerIndex());
    open.Push(std::move(tag), cost);
    return open.OverLimit() ? Next::kRefuse : Next::kRead;
}

// A closing tag ends the innermost open element of the type it names, with
// every element still open inside it; "/" alone ends the current one. A
// closing tag that names no open element ("/Par" of an unreadable Par line,
// a stray or misspelt one) ends nothing. `typeOf` gives the type a name
// spells, or kTypeNone.
template <typename Tag, typename TypeOf>
Next CloseTag(OpenTags<Tag>& open, const std::string& text, TypeOf typeOf) {
    const std::string name = text.substr(1, text.find(' ', 1) - 1);
    const Tag* match = open.current;
    if (!name.empty()) {
        const ULong type = typeOf(name);
        if (type != kTypeNone) {
            match = open.Innermost(type, false);
        } else if (EqualsNoCase(name, "Nodes")) {
            match = open.Innermost(kTypeNode, true);
        } else if (EqualsNoCase(name, "Connections")) {
            match = open.Innermost(kTypeConnection, true);
        } else {
            match = nullptr;
        }
    }
    if (match == nullptr) return Next::kRead;
    const bool outermost = match->parent == nullptr;
    open.PopThrough(match);
    return outermost ? Next::kEnd : Next::kRead;
}

// A ParList block of the current element, read by `read(tag, valueBytes)`,
// which keeps valueBytes equal to the storage of the cells it holds.
template <typename Tag, typename Read>
Next ReadList(OpenTags<Tag>& open, Read read) {
    std::size_t& bytes = open.CurrentBytes();
    open.Release(bytes);
    const bool ok = read(*open.current, bytes);
    open.Hold(bytes);
    if (!ok) return Next::kEnd;
    open.current->applied = true;
    return open.OverLimit() ? Next::kRefuse : Next::kRead;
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
        const ULong insertion = InsertionOf(tag.index.GetType());
        if (insertion == kInsertsNothing) return false;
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
    try {
        OpenTags<TagInfo> open;
        std::string text;
        Chars::Start(in);
        Chars chars(in);
        for (Next next = Next::kRead; next == Next::kRead;) {
            char c;
            do {
                if (!chars.Get(c)) break;
            } while (c != '<');
            if (!in || !ReadTagText(in, chars, text)) break;

            if (open.pending != nullptr) {
                next = EndPar(open, text);
            } else if (ParTagInfo* record = GetParTagInfoFromString(text)) {
                open.pending = record;
            } else if (open.current == nullptr) {
                next = OpenTag(open, std::unique_ptr<TagInfo>(GetTagInfoFromString(text)), target);
            } else if (EqualsNoCase(text, "ParList")) {
                next = ReadList(open, [&](TagInfo& tag, std::size_t& bytes) {
                    chars.Commit();
                    return LoadParList(tag, in, bytes);
                });
            } else if (!open.current->applied && !InsertIDX(*open.current)) {
                next = Next::kEnd;
            } else if (!text.empty() && text[0] == '/') {
                next = CloseTag(open, text, [this](const std::string& name) { return GetTypeFromString(name); });
            } else {
                next = OpenTag(open, std::unique_ptr<TagInfo>(GetTagInfoFromString(text)), target);
            }
            if (next == Next::kRefuse) in.setstate(std::ios_base::failbit);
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
