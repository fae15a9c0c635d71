#include <array>
#include <cstddef>
#include <ios>
#include <istream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Chars.h"
#include "NnmlGrammar.h"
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
        if (Nnml::DroppedInTag(c)) continue;
        if (text.size() >= Nnml::kMaxTextLength) {
            in.setstate(std::ios_base::failbit);
            return false;
        }
        text.push_back(c);
    }
    return false;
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
    bool OverLimit() const { return held_ > Nnml::kMaxHeldBytes; }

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
Next EndPar(OpenTags<Tag>& open) {
    if (open.current == nullptr) return Next::kEnd;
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
    if (open.Depth() >= Nnml::kMaxDepth) return Next::kRefuse;
    tag->index.SetParentIndex(open.current->index);
    const std::size_t cost =
        kTagCost + nameCost + ChainCost(tag->index.GetToLayerIndex()) + ChainCost(tag->index.GetFromLayerIndex());
    open.Push(std::move(tag), cost);
    return open.OverLimit() ? Next::kRefuse : Next::kRead;
}

// A closing tag ends what Nnml::ReadClosingTag says; the outermost
// element closed ends the load.
template <typename Tag>
Next CloseTag(OpenTags<Tag>& open, const std::string& text) {
    ULong type = kTypeNone;
    bool isList = false;
    const Nnml::Closes closes = Nnml::ReadClosingTag(text, type, isList);
    const Tag* match = closes == Nnml::Closes::kCurrent ? open.current
                       : closes == Nnml::Closes::kNamed ? open.Innermost(type, isList)
                                                        : nullptr;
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

ULong Paradigm::GetTypeFromString(std::string name) { return Nnml::TypeNamed(name); }

bool Paradigm::LoadIndexNNML(IDX& out, std::string path) {
    // Each component is the child of the one before, the first of the
    // General object; a path that ends in a step names no type.
    out = IDX(kTypeGeneral, 0);
    return Nnml::ReadPath(path, [&out](ULong type, ULong index) {
        const IDX enclosing = out;
        out.SetParentIndex(enclosing);
        out.SetType(type);
        if (type != kTypeNone) out.SetIndex(index);
    });
}

Paradigm::TagInfo* Paradigm::GetTagInfoFromString(std::string text) {
    Nnml::ElementTag read;
    if (!Nnml::ReadElementTag(text, read)) return nullptr;
    auto tag = std::make_unique<TagInfo>();
    tag->index = IDX(read.type, 0);
    tag->isList = read.isList;
    if (read.hasIndex) tag->index.SetIndex(read.index);
    if (read.hasToNode) tag->index.SetToNodeIndex(read.toNode);
    IDX layer;
    if (!read.toLayer.empty()) {
        if (!LoadIndexNNML(layer, read.toLayer)) return nullptr;
        tag->index.SetToLayerIndex(layer);
    }
    if (!read.fromLayer.empty()) {
        if (!LoadIndexNNML(layer, read.fromLayer)) return nullptr;
        tag->index.SetFromLayerIndex(layer);
    }
    if (read.hasName) tag->name = new std::string(std::move(read.name));
    return tag.release();
}

ParTagInfo* Paradigm::GetParTagInfoFromString(std::string text) {
    Nnml::ParLine par;
    if (!Nnml::ReadParLine(text, par)) return nullptr;
    auto record = std::make_unique<ParTagInfo>();
    record->value = std::move(par.value);
    record->name = std::move(par.name);
    return record.release();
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
            } while (Nnml::BetweenCells(c));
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
            const Chars::Token token = chars.ReadToken(text, Nnml::CellRoom(rowBytes), c);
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
        if (end.size() < Nnml::kListEndKept) {
            end.push_back(c);
        } else {
            longer = true;
        }
    }
    return Nnml::IsListEnd(end, longer);
}

Long Paradigm::LoadNNML(IDX target, std::istream& in) {
    try {
        OpenTags<TagInfo> open;
        std::string text;
        Nnml::ParLine par;
        Chars::Start(in);
        Chars chars(in);
        for (Next next = Next::kRead; next == Next::kRead;) {
            char c;
            do {
                if (!chars.Get(c)) break;
            } while (c != '<');
            if (!in || !ReadTagText(in, chars, text)) break;

            const Nnml::TagRole role = Nnml::RoleOf(text, open.pending != nullptr, par);
            if (role == Nnml::TagRole::kParEnd) {
                next = EndPar(open);
            } else if (role == Nnml::TagRole::kNotParEnd) {
                next = Next::kEnd;
            } else if (role == Nnml::TagRole::kPar) {
                auto record = std::make_unique<ParTagInfo>();
                record->value = std::move(par.value);
                record->name = std::move(par.name);
                open.pending = record.release();
            } else if (open.current == nullptr) {
                next = OpenTag(open, std::unique_ptr<TagInfo>(GetTagInfoFromString(text)), target);
            } else if (role == Nnml::TagRole::kList) {
                next = ReadList(open, [&](TagInfo& tag, std::size_t& bytes) {
                    chars.Commit();
                    return LoadParList(tag, in, bytes);
                });
            } else if (!open.current->applied && !InsertIDX(*open.current)) {
                next = Next::kEnd;
            } else if (role == Nnml::TagRole::kClose) {
                next = CloseTag(open, text);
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
