/*
 * Interprets a document tag by tag, keeping a stack of the open elements and a record of each
 * layer and tract for the later comparison. Tag is the entry: it asks Nnml::RoleOf what the tag is
 * and passes it to ParLine, EndParLine, CloseTag, StartList or OpenElement. OpenElement pushes on
 * open_ and CloseTag shortens it again. Order matters for sizes: CheckPar stores a layer's Width
 * and Height, and a tract's first Connections list fixes its node counts from what the layers have
 * by then. A fault ends only a strict load, so much of the state is updated even where one is
 * told.
 */
#include "LoadCheck.h"

// What each tag of a streamed document means, decided as the reader decides
// it (Nnml::RoleOf and the tag readers), and what a strict load refuses of
// it. The bytes: LoadWatcher.cpp.

#include "NumberText.h"
#include "norvel/ParInfo.h"

namespace NorvelHost {

using Norvel::ULong;
namespace Nnml = Norvel::Nnml;

namespace {

// The first word of a tag's text, as written.
std::string FirstWord(const std::string& text) { return text.substr(0, text.find(' ')); }

// The catalogue entry of the parameter `name` of objects of `type`, or null.
const Norvel::ParInfo* Entry(Norvel::Paradigm& paradigm, ULong type, const std::string& name) {
    // A null list, a null entry and an entry that is no parameter are all passed over. The name
    // must match exactly, case included.
    const auto* list = paradigm.GetParameterInfo(type, 0);
    for (std::size_t j = 0; list != nullptr && j < list->size(); ++j) {
        const Norvel::ParInfo* p = (*list)[j];
        if (p != nullptr && p->IsParameter() && p->GetName() == name) return p;
    }
    return nullptr;
}

}  // namespace

std::string LoadCheck::Shown(const std::string& text) {
    std::string shown;
    for (const char c : text.substr(0, 40)) {
        // Unsigned, because a plain char may be negative for bytes from 0x80 up. Each byte is
        // judged alone, so a two-byte UTF-8 character shows as two question marks.
        const unsigned char u = static_cast<unsigned char>(c);
        shown += u >= 0x20 && u < 0x7f ? std::string(1, c) : "?";
    }
    // A text of exactly 40 characters gets no dots; one of 41 loses its last character and gets
    // them.
    return "'" + shown + (text.size() > 40 ? "...'" : "'");
}

bool LoadCheck::Tag() {
    // Closing the outermost element stops the scanner, so any tag that follows it ends up here.
    if (scanner_.Stopped()) return Fault(scanner_.TagLine(), "a tag after the end of the document");
    // parPending_ tells RoleOf that a Par line still waits for its end tag. The parts of a new Par
    // line come back in par_, where ParLine, Column and CheckPar read them.
    const Nnml::TagRole role = Nnml::RoleOf(TagText(), parPending_, par_);
    switch (role) {
        case Nnml::TagRole::kParEnd: return EndParLine();
        case Nnml::TagRole::kNotParEnd: {
            // The reader's load ends here.
            scanner_.Stop();
            // Shown puts quotes around the word; the substr in the message cuts them off, as the
            // word goes between angle brackets there.
            const std::string shown = Shown(FirstWord(TagText()));
            return Fault(scanner_.TagLine(), "the Par line of " + Shown(par_.name) + " (line " + std::to_string(parLine_) +
                                       ") is not closed by </Par> before <" + shown.substr(1, shown.size() - 2) +
                                       ">: the reader stops there");
        }
        case Nnml::TagRole::kPar: return ParLine();
        default: break;
    }
    if (open_.empty()) {
        // The outermost tag stands for the network: the reader ends at any other.
        Nnml::ElementTag tag;
        if (!Nnml::ReadElementTag(TagText(), tag) || tag.type != Norvel::kTypeGeneral || tag.isList) {
            scanner_.Stop();
            const std::string shown = Shown(FirstWord(TagText()));
            return Fault(scanner_.TagLine(),
                         "the document starts with <" + shown.substr(1, shown.size() - 2) + "> instead of <General>");
        }
        return OpenElement();
    }
    // From here on open_ holds at least one element, which back() here and the kCurrent case of
    // CloseTag depend on.
    if (role == Nnml::TagRole::kList) {
        Element& current = open_.back();
        if (current.kind != Kind::Nodes && current.kind != Kind::Connections) {
            scanner_.Stop();
            return Fault(scanner_.TagLine(), "a ParList outside a Nodes or Connections list");
        }
        return StartList(current);
    }
    if (role == Nnml::TagRole::kClose) return CloseTag();
    return OpenElement();
}

bool LoadCheck::CloseTag() {
    ULong type = Norvel::kTypeNone;
    bool isList = false;
    const Nnml::Closes closes = Nnml::ReadClosingTag(TagText(), type, isList);
    // The stack size stands for "no match"; only an index below it closes anything, so a named
    // closing tag without an open partner changes nothing.
    std::size_t match = open_.size();
    if (closes == Nnml::Closes::kCurrent) {
        match = open_.size() - 1;
    } else if (closes == Nnml::Closes::kNothing) {
        // A stray </Par> or </ParList> ends nothing, and harms nothing.
        const std::string name = FirstWord(TagText()).substr(1);
        if (Nnml::EqualsNoCase(name, "Par") || Nnml::EqualsNoCase(name, "ParList")) return true;
        const std::string shown = Shown(FirstWord(TagText()));
        return Fault(scanner_.TagLine(),
                     "the closing tag <" + shown.substr(1, shown.size() - 2) + "> names no element of a network");
    }
    // Searches from the innermost element outwards. With General, Layer and Nodes open, a closing
    // Layer tag matches index 1, and the resize to 1 drops the Layer together with the Nodes list
    // left open in it.
    for (std::size_t k = open_.size(); closes == Nnml::Closes::kNamed && k-- > 0;) {
        const Kind kind = open_[k].kind;
        const bool list = kind == Kind::Nodes || kind == Kind::Connections;
        const ULong t = kind == Kind::Nodes ? Norvel::kTypeNode
                        : kind == Kind::Connections ? Norvel::kTypeConnection
                        : kind == Kind::General    ? Norvel::kTypeGeneral
                        : kind == Kind::Model      ? Norvel::kTypeModel
                        : kind == Kind::Module     ? Norvel::kTypeModule
                        : kind == Kind::Layer      ? Norvel::kTypeLayer
                        : kind == Kind::Tract      ? Norvel::kTypeTract
                        : kind == Kind::Node       ? Norvel::kTypeNode
                                                   : Norvel::kTypeConnection;
        // A Nodes list and a single Node share one type, as do Connections and Connection, so the
        // list flag has to agree as well.
        if (t == type && list == isList) {
            match = k;
            break;
        }
    }
    if (match < open_.size()) {
        open_.resize(match);
        // The stack starts with General, so an empty one means that the network's element has
        // ended.
        if (open_.empty()) scanner_.Stop();
    }
    return true;
}

bool LoadCheck::ParLine() {
    // Set before any fault can return, so that the next tag is judged as this line's end tag
    // whatever is wrong with the line itself.
    parPending_ = true;
    parLine_ = scanner_.TagLine();
    if (open_.empty()) return Fault(scanner_.TagLine(), "a Par line outside the General element");
    if (par_.names > 1 || par_.values > 1) {
        // The reader takes the last of each.
        return Fault(scanner_.TagLine(), std::string("a Par line with ") + (par_.names > 1 ? "two Name" : "two Value") +
                                   " attributes (" + Shown(TagText()) + ")");
    }
    if (!par_.others.empty()) {
        return Fault(scanner_.TagLine(), "the Par line of " + par_.name + " has the attribute " + Shown(par_.others[0]) +
                                   ", which the reader does not know (a Par line takes Name and Value)");
    }
    // Inside a list a Par line declares a column; in any other element it gives a parameter its
    // value.
    Element& current = open_.back();
    if (current.kind == Kind::Nodes || current.kind == Kind::Connections) return Column(current);
    return CheckPar(current);
}

bool LoadCheck::EndParLine() {
    parPending_ = false;
    // With no element open, the Par line stood outside the network, and the document ends with it.
    if (open_.empty()) scanner_.Stop();
    return true;
}

bool LoadCheck::Column(Element& list) {
    // Counted before the early return, so that a lenient load and a list without a record have
    // their column count too.
    ++list.columns;
    if (lenient_ || list.record == kNoRecord) return true;
    const ULong type = list.kind == Kind::Nodes ? Norvel::kTypeNode : Norvel::kTypeConnection;
    if (Entry(paradigm_, type, par_.name) == nullptr) {
        return Fault(scanner_.TagLine(), Describe(list) + " has a column " + Shown(par_.name) + ", which the paradigm's " +
                                   (list.kind == Kind::Nodes ? "nodes" : "connections") +
                                   " do not have: its values would be dropped");
    }
    // emplace leaves an existing entry alone, so on a repeat seen.first still points to the first
    // column and its line.
    const auto seen = list.pars.emplace(par_.name, scanner_.TagLine());
    if (!seen.second) {
        return Fault(scanner_.TagLine(), Describe(list) + " has a second column " + Shown(par_.name) + " (the first at line " +
                                   std::to_string(seen.first->second) + ")");
    }
    return true;
}

bool LoadCheck::CheckPar(Element& current) {
    const std::string& name = par_.name;
    const ULong type = current.kind == Kind::General ? Norvel::kTypeGeneral
                       : current.kind == Kind::Layer ? Norvel::kTypeLayer
                       : current.kind == Kind::Tract ? Norvel::kTypeTract
                                                      : Norvel::kTypeNone;
    // Only General, Layer and Tract parameters are looked up; in the other elements entry stays
    // null, and a repeated name is no fault there.
    const Norvel::ParInfo* entry = type != Norvel::kTypeNone ? Entry(paradigm_, type, name) : nullptr;
    // A name the catalogue has is read once, the first line winning; others
    // the reader passes over.
    if (entry != nullptr) {
        const auto seen = current.pars.emplace(name, scanner_.TagLine());
        if (!seen.second) {
            return Fault(scanner_.TagLine(), "a second Par line for " + name + " in this element (the first at line " +
                                       std::to_string(seen.first->second) + ")");
        }
    }
    if (!par_.hasValue) return true;
    // A name without an entry is treated as a real number, so even a value that the reader passes
    // over has to be a finite number.
    const auto kind = entry != nullptr ? Norvel::ParInfo::KindOf(entry->GetType()) : Norvel::ParInfo::kContinuous;
    if (kind == Norvel::ParInfo::kString) return true;
    const std::string& value = par_.value;
    if (!Nnml::IsFiniteDecimal(value.data(), value.size())) {
        return Fault(scanner_.TagLine(), name + " = " + Shown(value) + " is not a finite number");
    }
    const double v = Nnml::LeadingReal(value);
    const bool whole = kind == Norvel::ParInfo::kLong || kind == Norvel::ParInfo::kBoolean;
    // The range is tested first, because converting a double that does not fit into a 32-bit
    // integer is undefined. 2.5 converts to 2, which differs, and is refused; 3 comes back
    // unchanged and passes. Booleans are held to the same test.
    if (whole && (v < -2147483648.0 || v > 2147483647.0 || v != static_cast<double>(static_cast<std::int32_t>(v)))) {
        return Fault(scanner_.TagLine(), name + " = " + Shown(value) + " is not a whole number");
    }
    // These two are kept in the layer's record for the comparison and its messages. 0 is accepted:
    // Compare takes a layer of Width or Height 0 without a list as an empty slot.
    if (current.kind == Kind::Layer && (name == "Width" || name == "Height")) {
        LayerRecord& layer = layers_[current.record];
        if (v < 0) {
            return Fault(scanner_.TagLine(), name + " = " + Shown(value) + " of " + LayerName(layer.index) +
                                       " is negative: a layer's Width and Height count its nodes, from 0");
        }
        (name == "Width" ? layer.width : layer.height) = v;
    }
    return true;
}

bool LoadCheck::OpenElement() {
    Nnml::ElementTag tag;
    const std::string word = FirstWord(TagText());
    const std::string shown = Shown(word);
    const std::string bracketed = "<" + shown.substr(1, shown.size() - 2) + ">";
    if (!Nnml::ReadElementTag(TagText(), tag)) {
        // The reader passes the tag over, and with it the element's Par lines.
        switch (tag.fault) {
            case Nnml::ElementTag::kUnknownName:
                // Tag has already taken the Par lines that RoleOf recognises, so a Par that gets
                // this far could not be read as one.
                if (Nnml::EqualsNoCase(word, "Par")) return Fault(scanner_.TagLine(), "a malformed Par line");
                return Fault(scanner_.TagLine(), bracketed + " is no element of a network");
            case Nnml::ElementTag::kMalformed:
                return Fault(scanner_.TagLine(), "the attributes of " + bracketed + " are malformed");
            case Nnml::ElementTag::kUnknownAttribute:
                return Fault(scanner_.TagLine(), bracketed + " has the attribute " + Shown(tag.attribute) +
                                           ", which the reader does not know (it takes Index, ToNode, ToLayer, "
                                           "FromLayer and Name): the element would be passed over");
            case Nnml::ElementTag::kSecondName:
                return Fault(scanner_.TagLine(), bracketed + " has a second Name attribute: the element would be passed over");
            default:
                return Fault(scanner_.TagLine(), bracketed + " has " + tag.attribute +
                                           " of no index path: the element would be passed over");
        }
    }
    if (!tag.repeated.empty()) {
        return Fault(scanner_.TagLine(), bracketed + " gives " + tag.repeated[0] + " twice (the reader takes the last)");
    }
    // Cut and not Fault, because this limit holds in a lenient load too. Tested before the push,
    // it keeps open_ from growing past kMaxDepth elements.
    if (open_.size() >= Nnml::kMaxDepth) {
        return Cut("more elements open than the reader's limit " +
                   std::string("kNnmlMaxDepth = ") + std::to_string(Nnml::kMaxDepth));
    }
    Element e;
    // The list flag is looked at before the type, since a list shares its type with the single
    // element. A list that is not of nodes counts as Connections.
    e.kind = tag.isList ? (tag.type == Norvel::kTypeNode ? Kind::Nodes : Kind::Connections)
             : tag.type == Norvel::kTypeGeneral ? Kind::General
             : tag.type == Norvel::kTypeModel   ? Kind::Model
             : tag.type == Norvel::kTypeModule  ? Kind::Module
             : tag.type == Norvel::kTypeLayer   ? Kind::Layer
             : tag.type == Norvel::kTypeTract   ? Kind::Tract
             : tag.type == Norvel::kTypeNode    ? Kind::Node
                                                : Kind::Connection;
    // The outermost element has no parent. General serves as one, and being neither Layer nor
    // Tract it lets no list pass as lying inside them.
    const Kind parent = open_.empty() ? Kind::General : open_.back().kind;
    bool ok = true;
    // Models and modules are what a paradigm may implement or not; what it
    // implements it says.
    if ((tag.type == Norvel::kTypeModel || tag.type == Norvel::kTypeModule) &&
        (paradigm_.ImplementsWhichObject() & tag.type) == 0) {
        ok = Fault(scanner_.TagLine(), "a <" + std::string(Nnml::ElementName(tag.type)) +
                                 "> element, but the paradigm implements no objects of that type");
    } else if (e.kind == Kind::Layer) {
        ok = OpenLayer(e, tag);
    } else if (e.kind == Kind::Tract) {
        ok = OpenTract(e, tag);
    } else if (e.kind == Kind::Nodes) {
        // The list takes over its layer's record index; without one it keeps kNoRecord, and Column
        // then leaves its columns unchecked.
        if (parent == Kind::Layer) e.record = open_.back().record;
        ok = parent == Kind::Layer || Fault(scanner_.TagLine(), "a Nodes list outside a layer");
    } else if (e.kind == Kind::Connections) {
        ok = OpenConnections(e, tag, parent);
    }
    // Pushed even after a fault, so that a load that goes on finds this element when its closing
    // tag comes.
    open_.push_back(std::move(e));
    return ok;
}

bool LoadCheck::OpenLayer(Element& e, const Nnml::ElementTag& tag) {
    LayerRecord layer;
    layer.line = scanner_.TagLine();
    // StopContext compares this position with the byte where the reader stopped, to find the layer
    // it was in.
    layer.byte = scanner_.Byte();
    bool ok = true;
    std::uint64_t v = 0;
    // A layer without an Index attribute gets number 0.
    if (tag.hasIndex && !Nnml::ReadWhole(tag.indexText, kMostIndex, v)) {
        ok = Fault(scanner_.TagLine(), "Index = " + Shown(tag.indexText) + " of a layer is not a layer number (0 to " +
                                 std::to_string(kMostIndex) + ")");
    }
    layer.index = static_cast<ULong>(v);
    const auto before = layerAt_.find(layer.index);
    // Skipped after a bad Index, so that one tag tells one fault and no layer is called a repeat
    // on the strength of an unreadable number.
    if (ok && before != layerAt_.end()) {
        ok = Fault(scanner_.TagLine(), "a second element for " + LayerName(layer.index) + " (the first at line " +
                                 std::to_string(layers_[before->second].line) + ")");
    }
    e.record = layers_.size();
    // A repeated number now leads to the new record. The older one stays in layers_, so record
    // indexes held elsewhere remain right.
    layerAt_[layer.index] = e.record;
    layers_.push_back(std::move(layer));
    return ok;
}

bool LoadCheck::LayerOfPath(const std::string& path, ULong& layer) const {
    // Exactly one component, a layer, its number written in digits.
    std::size_t components = 0;
    bool isLayer = false;
    Nnml::ReadPath(path, [&](ULong type, ULong) {
        if (type == Norvel::kTypeNone) return;
        ++components;
        isLayer = type == Norvel::kTypeLayer;
    });
    // In "Layer(12)" the bracket is at 5 and the size is 9, so the substr below takes 2 characters
    // from position 6: "12".
    const std::size_t open = path.find('(');
    std::uint64_t v = 0;
    // The count comes first: one component means that the path is not empty, so back() has a
    // character to read.
    if (components != 1 || !isLayer || path.back() != ')' ||
        !Nnml::ReadWhole(path.substr(open + 1, path.size() - open - 2), kMostIndex, v)) {
        return false;
    }
    layer = static_cast<ULong>(v);
    return true;
}

bool LoadCheck::OpenTract(Element& e, const Nnml::ElementTag& tag) {
    TractRecord tract;
    tract.line = scanner_.TagLine();
    tract.byte = scanner_.Byte();
    const bool to = !tag.toLayer.empty() && LayerOfPath(tag.toLayer, tract.to);
    const bool from = !tag.fromLayer.empty() && LayerOfPath(tag.fromLayer, tract.from);
    // Returns before a record is made, so e.record stays kNoRecord and OpenConnections refuses the
    // lists of this tract.
    if (!to || !from) return Fault(scanner_.TagLine(), "a tract without ToLayer and FromLayer of the form Layer(N)");
    bool ok = true;
    // The pair is ordered: a tract from layer 2 to layer 3 and one from 3 to 2 are different
    // tracts and no repeat.
    const auto key = std::make_pair(tract.to, tract.from);
    const auto before = tractAt_.find(key);
    if (before != tractAt_.end()) {
        ok = Fault(scanner_.TagLine(), "a second element for " + TractName(tract.to, tract.from) + " (the first at line " +
                                 std::to_string(tracts_[before->second].line) + ")");
    }
    e.record = tracts_.size();
    tractAt_[key] = e.record;
    tracts_.push_back(std::move(tract));
    return ok;
}

bool LoadCheck::OpenConnections(Element& e, const Nnml::ElementTag& tag, Kind parent) {
    if (parent != Kind::Tract || open_.back().record == kNoRecord) {
        return Fault(scanner_.TagLine(), "a Connections list outside a tract");
    }
    // All Connections lists of a tract share its one record; what differs from list to list is the
    // ToNode, which is 0 where the attribute is absent.
    e.record = open_.back().record;
    std::uint64_t v = 0;
    if (tag.hasToNode && !Nnml::ReadWhole(tag.toNodeText, kMostIndex, v)) {
        return Fault(scanner_.TagLine(), "ToNode = " + Shown(tag.toNodeText) + " is not a node number (0 to " +
                                   std::to_string(kMostIndex) + ")");
    }
    e.toNode = static_cast<ULong>(v);
    TractRecord& tract = tracts_[e.record];
    // Node counts are taken at the tract's first list and stay fixed, so that its later lists and
    // the comparison go by the same numbers.
    if (!tract.sized) {
        tract.toNodes = NodesOf(tract.to);
        tract.fromNodes = NodesOf(tract.from);
        tract.sized = true;
        // A layer the document has not given by now has no nodes; one given
        // without its Nodes list has a count unknown here (the comparison
        // names what is missing).
        const LayerRecord* to = FindLayer(tract.to);
        const LayerRecord* from = FindLayer(tract.from);
        tract.toKnown = to == nullptr || to->rowsLine != 0;
        tract.fromKnown = from == nullptr || from->rowsLine != 0;
        // Testing fromNodes first keeps the division defined. The quotient test shows that the
        // product fits into 64 bits without forming it; Compare multiplies only where this holds,
        // so 4 and 3 nodes give 12 pairs there.
        tract.countable = tract.fromNodes > 0 && tract.toNodes <= UINT64_MAX / tract.fromNodes;
    }
    // Nodes count from 0, so in a layer of 4 nodes ToNode 3 is the last one and 4 is refused. A
    // layer the document has not given counts as known with 0 nodes, so any ToNode is outside it
    // and the message says why. Where the count is unknown the test is left out.
    if (tract.toKnown && e.toNode >= tract.toNodes) {
        return Fault(scanner_.TagLine(), "ToNode " + std::to_string(e.toNode) + " is outside " + LayerName(tract.to) +
                                   (FindLayer(tract.to) == nullptr
                                        ? std::string(", which the document does not give before this tract")
                                        : ", which has " + std::to_string(tract.toNodes) + " nodes"));
    }
    return true;
}

}  // namespace NorvelHost
