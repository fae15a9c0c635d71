#include "LoadCheck.h"

// The watcher: the document as it streams in, checked for what the reader
// would pass over, and recorded for the comparison (LoadComparison.cpp).

#include <algorithm>
#include <exception>
#include <iterator>

#include "ObjectNames.h"
#include "NumberText.h"
#include "norvel/IDX.h"
#include "norvel/ParInfo.h"

namespace NorvelHost {

using Norvel::IDX;
using Norvel::ULong;

namespace {

constexpr std::size_t kMaxText = Norvel::Paradigm::kNnmlMaxTextLength;
constexpr std::size_t kMaxDepth = Norvel::Paradigm::kNnmlMaxDepth;

std::string Limit(const char* name, std::uint64_t value) {
    return std::string(name) + " = " + std::to_string(value);
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string Lower(const std::string& text) {
    std::string lower = text;
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

// A whole number of decimal digits, as a row key or an Index is written.
bool ParseIndex(const std::string& text, std::uint64_t& value) {
    return NumberText::ParseUnsigned(text, 0xFFFFFFFFu, value);
}

// The attributes of a tag's text from `p`, as the reader scans them: a
// value follows the '=' after spaces and double quotes and ends at the next
// double quote. False when the text is malformed.
bool ScanAttributes(const std::string& text, std::size_t p, std::vector<std::pair<std::string, std::string>>& out) {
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
        out.emplace_back(Lower(text.substr(q, e - q)), text.substr(v, quote - v));
        p = quote + 1;
    }
}

// The layer number of an index path such as "Layer(2)".
bool LayerOfPath(const std::string& path, ULong& layer) {
    const std::string lower = Lower(path);
    if (lower.rfind("layer(", 0) != 0 || lower.back() != ')') return false;
    std::uint64_t v = 0;
    if (!ParseIndex(lower.substr(6, lower.size() - 7), v)) return false;
    layer = static_cast<ULong>(v);
    return true;
}

// Whether a cell is a finite decimal number, as NumberText::ParseReal
// decides, without converting it: the syntax alone settles nearly every
// cell; only one that may pass the largest double is converted.
bool IsFiniteNumber(const char* p, std::size_t size) {
    const char* end = p + size;
    const char* q = p;
    if (q != end && (*q == '+' || *q == '-')) ++q;
    std::size_t digits = 0;
    std::size_t whole = 0;
    for (; q != end && *q >= '0' && *q <= '9'; ++q) ++whole;
    digits = whole;
    if (q != end && *q == '.') {
        for (++q; q != end && *q >= '0' && *q <= '9'; ++q) ++digits;
    }
    if (digits == 0) return false;
    long exponent = 0;
    if (q != end && (*q == 'e' || *q == 'E')) {
        ++q;
        bool negative = false;
        if (q != end && (*q == '+' || *q == '-')) negative = *q++ == '-';
        if (q == end) return false;
        for (; q != end && *q >= '0' && *q <= '9'; ++q) {
            if (exponent < 100000) exponent = exponent * 10 + (*q - '0');
        }
        if (negative) exponent = -exponent;
    }
    if (q != end) return false;
    if (static_cast<long>(whole) + exponent < 300) return true;
    double v = 0.0;
    return NumberText::ParseReal(p, size, v);
}

std::string Shown(const std::string& text) {
    std::string shown;
    for (const char c : text.substr(0, 40)) {
        const unsigned char u = static_cast<unsigned char>(c);
        shown += u >= 0x20 && u < 0x7f ? std::string(1, c) : "?";
    }
    return "'" + shown + (text.size() > 40 ? "...'" : "'");
}

}  // namespace

bool LoadCheck::Cut(const std::string& what) {
    problem_ = "byte " + std::to_string(byte_) + " (line " + std::to_string(line_) + "): " + what;
    return false;
}

bool LoadCheck::Fault(std::uint64_t line, const std::string& what) {
    if (lenient_) return true;
    problem_ = what;
    faultLine_ = line;
    return false;
}

std::string LoadCheck::Describe(const Element& e) const {
    if (e.record == kNoRecord) return "a list";
    if (e.kind == Kind::Nodes) return "the Nodes list of " + LayerName(layers_[e.record].index);
    const TractRecord& t = tracts_[e.record];
    return "the Connections list (ToNode " + std::to_string(e.toNode) + ") of " + TractName(t.to, t.from);
}

std::size_t LoadCheck::See(const char* data, std::size_t size) {
    std::size_t i = 0;
    try {
        for (; i < size; ++i, ++byte_) {
            const char c = data[i];
            at_ = line_;
            if (c == '\n') ++line_;
            const bool ok =
                state_ == State::Tag ? InTag(c) : state_ == State::List ? InList(data, size, i) : BetweenTags(c);
            if (!ok) return i;
        }
    } catch (const std::exception&) {
        // The reader meets the end of its input here, and the load fails.
        Cut("out of memory");
        return i;
    }
    return size;
}

void LoadCheck::StartTag() {
    state_ = State::Tag;
    sawTag_ = sawText_ = true;
    tag_.clear();
    tagLine_ = line_;
    run_ = 0;
}

bool LoadCheck::InTag(char c) {
    if (c == '>') {
        state_ = State::Outside;
        run_ = 0;
        return Tag();
    }
    if (c == '\r' || c == '\n') return true;
    if (++run_ > kMaxText) {
        return Cut("a tag's text is longer than the reader's limit " + Limit("kNnmlMaxTextLength", kMaxText) +
                   " characters");
    }
    tag_ += c;
    return true;
}

bool LoadCheck::InList(const char* data, std::size_t size, std::size_t& i) {
    const char c = data[i];
    // Cells end at a space, a line end or a '<', as the reader reads them.
    const bool stop = c == ' ' || c == '\r' || c == '\n' || c == '<';
    const bool blank = stop || IsBlank(c);
    if (!blank && cell_.empty()) {
        // A cell that ends within this piece is seen where it lies.
        std::size_t j = i + 1;
        auto inCell = [data](std::size_t k) {
            return data[k] != ' ' && data[k] != '\r' && data[k] != '\n' && data[k] != '<';
        };
        while (j < size && j - i <= kMaxText && inCell(j)) ++j;
        if (j < size && j - i <= kMaxText) {
            sawText_ = true;
            blankRun_ = false;
            if (!Cell(data + i, j - i)) return false;
            byte_ += j - 1 - i;
            i = j - 1;
            return true;
        }
    }
    if (stop && !cell_.empty()) {
        if (!Cell(cell_.data(), cell_.size())) return false;
        cell_.clear();
    }
    if ((c == '\n' || c == '<') && !EndRow()) return false;
    if (c == '<') {
        StartTag();
        return true;
    }
    if (blank != blankRun_) run_ = 0;
    blankRun_ = blank;
    if (!blank) {
        cell_ += c;
        sawText_ = true;
    }
    if (++run_ > kMaxText) {
        return Cut(std::string(blank ? "blanks in a list" : "a list cell") + " longer than the reader's limit " +
                   Limit("kNnmlMaxTextLength", kMaxText) + " characters");
    }
    return true;
}

bool LoadCheck::BetweenTags(char c) {
    if (c == '<') {
        StartTag();
        return true;
    }
    if (!IsBlank(c)) {
        sawText_ = true;
        // Before the first tag, the reader looks for one; "holds no tag" says more.
        const char* what = state_ == State::Done ? "text after the end of the document"
                                                  : "text between tags, which no element of a network holds";
        if (sawTag_ && !Fault(line_, what)) return false;
    }
    // Between tags a document has line ends; anything longer cannot be one.
    if (++run_ > kMaxText) {
        return Cut("text between two tags longer than the reader's limit " + Limit("kNnmlMaxTextLength", kMaxText) +
                   " characters");
    }
    return true;
}

bool LoadCheck::Tag() {
    const std::string& text = tag_;
    const std::size_t space = text.find(' ');
    const std::string name = Lower(text.substr(0, space));
    if (state_ == State::Done) return Fault(tagLine_, "a tag after the end of the document");
    if (!name.empty() && name[0] == '/') return CloseTag(name.substr(1));
    if (name == "par") return ParTag(space);
    if (name == "parlist") {
        if (open_.empty() || (open_.back().kind != Kind::Nodes && open_.back().kind != Kind::Connections)) {
            return Fault(tagLine_, "a ParList outside a Nodes or Connections list");
        }
        return StartList(open_.back());
    }
    return OpenElement(name, text);
}

bool LoadCheck::CloseTag(const std::string& closed) {
    // A closing tag ends the innermost open element of its kind, with
    // everything still open inside it; "/" alone ends the current one; one
    // that names no open element ends nothing.
    std::size_t match = open_.size();
    Kind kind = Kind::Other;
    if (closed.empty()) {
        match = open_.empty() ? 0 : open_.size() - 1;
    } else if (!KindNamed(closed, kind)) {
        const std::string shown = Shown(tag_);
        return Fault(tagLine_,
                     "the closing tag <" + shown.substr(1, shown.size() - 2) + "> names no element of a network");
    }
    for (std::size_t k = open_.size(); kind != Kind::Other && k-- > 0;) {
        if (open_[k].kind == kind) {
            match = k;
            break;
        }
    }
    if (match < open_.size()) {
        open_.resize(match);
        if (open_.empty()) state_ = State::Done;
    }
    return true;
}

bool LoadCheck::ParTag(std::size_t space) {
    std::vector<std::pair<std::string, std::string>> attributes;
    if (!ScanAttributes(tag_, space == std::string::npos ? tag_.size() : space, attributes)) {
        return Fault(tagLine_, "a malformed Par line");
    }
    if (open_.empty()) return Fault(tagLine_, "a Par line outside the General element");
    Element& current = open_.back();
    if (current.kind == Kind::Nodes || current.kind == Kind::Connections) {
        ++current.columns;
        return true;
    }
    std::string name;
    const std::string* value = nullptr;
    for (const auto& a : attributes) {
        if (a.first == "name") name = a.second;
        if (a.first == "value") value = &a.second;
    }
    return value == nullptr || CheckPar(name, *value);
}

bool LoadCheck::CheckPar(const std::string& name, const std::string& value) {
    const Element& current = open_.back();
    const ULong type = current.kind == Kind::General ? Norvel::kTypeGeneral
                       : current.kind == Kind::Layer ? Norvel::kTypeLayer
                       : current.kind == Kind::Tract ? Norvel::kTypeTract
                                                      : Norvel::kTypeNone;
    const auto* list = type != Norvel::kTypeNone ? paradigm_.GetParameterInfo(type, 0) : nullptr;
    const Norvel::ParInfo* entry = nullptr;
    for (std::size_t j = 0; list != nullptr && j < list->size(); ++j) {
        if ((*list)[j] != nullptr && (*list)[j]->IsParameter() && (*list)[j]->GetName() == name) entry = (*list)[j];
    }
    const auto kind = entry != nullptr ? Norvel::ParInfo::KindOf(entry->GetType()) : Norvel::ParInfo::kContinuous;
    if (kind == Norvel::ParInfo::kString) return true;
    double v = 0.0;
    if (!NumberText::ParseReal(value, v)) {
        return Fault(tagLine_, name + " = " + Shown(value) + " is not a finite number");
    }
    const bool whole = kind == Norvel::ParInfo::kLong || kind == Norvel::ParInfo::kBoolean;
    if (whole && (v < -2147483648.0 || v > 2147483647.0 || v != static_cast<double>(static_cast<std::int32_t>(v)))) {
        return Fault(tagLine_, name + " = " + Shown(value) + " is not a whole number");
    }
    if (current.kind == Kind::Layer && (name == "Width" || name == "Height")) {
        LayerRecord& layer = layers_[current.record];
        (name == "Width" ? layer.width : layer.height) = v;
    }
    return true;
}

bool LoadCheck::KindNamed(const std::string& name, Kind& kind) {
    static const std::pair<const char*, Kind> kinds[] = {
        {"general", Kind::General}, {"model", Kind::Model},   {"module", Kind::Module},
        {"layer", Kind::Layer},     {"tract", Kind::Tract},   {"node", Kind::Node},
        {"connection", Kind::Connection}, {"nodes", Kind::Nodes}, {"connections", Kind::Connections},
        {"par", Kind::Other},       {"parlist", Kind::Other}};
    for (const auto& k : kinds) {
        if (name == k.first) {
            kind = k.second;
            return true;
        }
    }
    return false;
}

bool LoadCheck::OpenElement(const std::string& name, const std::string& text) {
    Element e;
    if (!KindNamed(name, e.kind) || e.kind == Kind::Other) {
        // The reader skips it.
        const std::string shown = Shown(text.substr(0, text.find(' ')));
        return Fault(tagLine_, "<" + shown.substr(1, shown.size() - 2) + "> is no element of a network");
    }
    if (open_.empty() && e.kind != Kind::General &&
        !Fault(tagLine_, "the document starts with <" + name + "> instead of <General>")) {
        return false;
    }
    if (open_.size() >= kMaxDepth) {
        return Cut("more elements open than the reader's limit " + Limit("kNnmlMaxDepth", kMaxDepth));
    }
    std::vector<std::pair<std::string, std::string>> attributes;
    const std::size_t space = text.find(' ');
    if (space != std::string::npos && !ScanAttributes(text, space, attributes) &&
        !Fault(tagLine_, "the attributes of <" + name + "> are malformed")) {
        return false;
    }
    const Kind parent = open_.empty() ? Kind::Other : open_.back().kind;
    bool ok = true;
    if (e.kind == Kind::Layer) {
        ok = OpenLayer(e, attributes);
    } else if (e.kind == Kind::Tract) {
        ok = OpenTract(e, attributes);
    } else if (e.kind == Kind::Nodes) {
        if (parent == Kind::Layer) e.record = open_.back().record;
        ok = parent == Kind::Layer || Fault(tagLine_, "a Nodes list outside a layer");
    } else if (e.kind == Kind::Connections) {
        ok = OpenConnections(e, attributes, parent);
    }
    open_.push_back(e);
    return ok;
}

bool LoadCheck::OpenLayer(Element& e, const Attributes& attributes) {
    LayerRecord layer;
    layer.line = tagLine_;
    layer.byte = byte_;
    bool ok = true;
    for (const auto& a : attributes) {
        std::uint64_t v = 0;
        if (a.first != "index") continue;
        if (!ParseIndex(a.second, v)) {
            ok = Fault(tagLine_, "Index = " + Shown(a.second) + " of a layer is not a layer number");
        }
        layer.index = static_cast<ULong>(v);
    }
    e.record = layers_.size();
    layers_.push_back(std::move(layer));
    return ok;
}

bool LoadCheck::OpenTract(Element& e, const Attributes& attributes) {
    TractRecord tract;
    tract.line = tagLine_;
    tract.byte = byte_;
    bool to = false;
    bool from = false;
    for (const auto& a : attributes) {
        if (a.first == "tolayer") to = LayerOfPath(a.second, tract.to);
        if (a.first == "fromlayer") from = LayerOfPath(a.second, tract.from);
    }
    if (!to || !from) return Fault(tagLine_, "a tract without ToLayer and FromLayer of the form Layer(N)");
    e.record = tracts_.size();
    tracts_.push_back(std::move(tract));
    return true;
}

bool LoadCheck::OpenConnections(Element& e, const Attributes& attributes, Kind parent) {
    if (parent != Kind::Tract || open_.back().record == kNoRecord) {
        return Fault(tagLine_, "a Connections list outside a tract");
    }
    e.record = open_.back().record;
    for (const auto& a : attributes) {
        std::uint64_t v = 0;
        if (a.first != "tonode") continue;
        if (!ParseIndex(a.second, v)) return Fault(tagLine_, "ToNode = " + Shown(a.second) + " is not a node number");
        e.toNode = static_cast<ULong>(v);
    }
    TractRecord& tract = tracts_[e.record];
    if (!tract.sized) {
        tract.toNodes = NodesOf(tract.to);
        tract.fromNodes = NodesOf(tract.from);
        tract.sized = true;
        tract.countable = tract.fromNodes > 0 && tract.toNodes <= UINT64_MAX / tract.fromNodes;
    }
    if (tract.toNodes > 0 && e.toNode >= tract.toNodes) {
        return Fault(tagLine_, "ToNode " + std::to_string(e.toNode) + " is outside " + LayerName(tract.to) +
                                   ", which has " + std::to_string(tract.toNodes) + " nodes");
    }
    return true;
}

bool LoadCheck::StartList(Element& list) {
    state_ = State::List;
    rowCells_ = 0;
    rowBytes_ = 0;
    cell_.clear();
    blankRun_ = true;
    if (list.record == kNoRecord) return true;
    if (list.kind == Kind::Nodes) {
        LayerRecord& layer = layers_[list.record];
        if (layer.width < 0 || layer.height < 0) {
            return Fault(tagLine_, LayerName(layer.index) + " has no Width or Height");
        }
        // Through 32-bit integers, which the 32-bit Windows build converts
        // with SSE2; a shape beyond them cannot be inserted anyway.
        const double most = 2147483647.0;
        const bool fits = layer.width > 0 && layer.height > 0 && layer.width <= most && layer.height <= most;
        const auto width = static_cast<std::uint32_t>(fits ? static_cast<std::int32_t>(layer.width) : 0);
        const auto height = static_cast<std::uint32_t>(fits ? static_cast<std::int32_t>(layer.height) : 0);
        layer.nodes = static_cast<std::uint64_t>(width) * height;
        layer.rowsLine = tagLine_;
        return true;
    }
    return true;
}

bool LoadCheck::Cell(const char* text, std::size_t size) {
    Element& list = open_.back();
    // The reader's limit on one row: all its cells together.
    rowBytes_ += size;
    if (rowBytes_ > kMaxText) {
        return Cut("a row of a list longer than the reader's limit " + Limit("kNnmlMaxTextLength", kMaxText) +
                   " characters");
    }
    const std::size_t cell = rowCells_++;
    if (rowCells_ == list.columns + 1) rowBytes_ = 0;
    if (lenient_ || list.record == kNoRecord) return true;
    if (cell == 0) rowLine_ = at_;
    if (cell > 0) {
        if (!IsFiniteNumber(text, size)) {
            return Fault(at_, Shown(std::string(text, size)) + " in a row of " + Describe(list) + " is not a number");
        }
        return true;
    }
    std::uint64_t key = 0;
    if (!ParseIndex(std::string(text, size), key)) {
        return Fault(at_, "the row key " + Shown(std::string(text, size)) + " in " + Describe(list) +
                                " is not a node number");
    }
    if (list.kind == Kind::Nodes) {
        LayerRecord& layer = layers_[list.record];
        ++layer.rows;
        if (key >= layer.nodes) {
            return Fault(at_, "the row key " + std::to_string(key) + " is outside " + LayerName(layer.index) +
                                    ", whose Width and Height give " + std::to_string(layer.nodes) + " nodes");
        }
        if (!layer.covered.Add(key)) {
            return Fault(at_, "a second row for node " + std::to_string(key) + " of " + LayerName(layer.index));
        }
        return true;
    }
    TractRecord& tract = tracts_[list.record];
    ++tract.rows;
    if (tract.sized && tract.fromNodes > 0 && key >= tract.fromNodes) {
        return Fault(at_, "the row key (FromNode) " + std::to_string(key) + " is outside " + LayerName(tract.from) +
                                ", which has " + std::to_string(tract.fromNodes) + " nodes");
    }
    // One number per pair of nodes, where both layers' sizes are known.
    if (tract.countable && !tract.covered.Add(list.toNode * tract.fromNodes + key)) {
        return Fault(at_, "a second row for " + ObjectNames::Default(paradigm_, WeightIndex(tract, list.toNode, key)) +
                                " of " + TractName(tract.to, tract.from));
    }
    return true;
}

bool LoadCheck::EndRow() {
    // Each row on a line of its own, the key and a cell per column, as
    // they are written; the reader would shift the cells of any other.
    const Element& list = open_.back();
    const std::size_t cells = rowCells_;
    rowCells_ = 0;
    rowBytes_ = 0;
    if (cells == 0 || cells == list.columns + 1) return true;
    return Fault(rowLine_, "a row of " + Describe(list) + " has " + std::to_string(cells) +
                               " cells, but its list has " +
                               std::to_string(list.columns) + " columns: a row is the key and " +
                               std::to_string(list.columns) + " values");
}

std::string LoadCheck::LimitStop(std::uint64_t byte, std::uint64_t line) const {
    return "the reader stopped at byte " + std::to_string(byte) + " (line " + std::to_string(line) +
           ") at its limit " + Limit("kNnmlMaxHeldBytes", Norvel::Paradigm::kNnmlMaxHeldBytes) +
           " bytes held for the open elements and their Par lines";
}

}  // namespace NorvelHost
