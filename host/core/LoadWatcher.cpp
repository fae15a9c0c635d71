#include "LoadCheck.h"

// The watcher's side of the bytes: tags, cells and text between tags as the
// reader's grammar cuts them, with the limits where the reader would stop.
// What each tag means: LoadTags.cpp.

#include <exception>

#include "ObjectNames.h"

namespace NorvelHost {

namespace Nnml = Norvel::Nnml;

namespace {

std::string Limit(const char* name, std::uint64_t value) {
    return std::string(name) + " = " + std::to_string(value);
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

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

std::string LoadCheck::LimitStop(std::uint64_t byte, std::uint64_t line) const {
    return "the reader stopped at byte " + std::to_string(byte) + " (line " + std::to_string(line) +
           ") at its limit " + Limit("kNnmlMaxHeldBytes", Nnml::kMaxHeldBytes) +
           " bytes held for the open elements and their Par lines";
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
            bool ok = true;
            switch (state_) {
                case State::Tag: ok = InTag(c); break;
                case State::List: ok = InList(data, size, i); break;
                case State::ListEnd: ok = InListEnd(c); break;
                default: ok = BetweenTags(c); break;
            }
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
    if (Nnml::DroppedInTag(c)) return true;
    if (++run_ > Nnml::kMaxTextLength) {
        return Cut("a tag's text is longer than the reader's limit " +
                   Limit("kNnmlMaxTextLength", Nnml::kMaxTextLength) + " characters");
    }
    tag_ += c;
    return true;
}

bool LoadCheck::InList(const char* data, std::size_t size, std::size_t& i) {
    const char c = data[i];
    const bool stop = Nnml::EndsCell(c);
    const bool blank = stop || IsBlank(c);
    if (!blank && cell_.empty()) {
        // A cell that ends within this piece is seen where it lies.
        std::size_t j = i + 1;
        while (j < size && j - i <= Nnml::kMaxTextLength && !Nnml::EndsCell(data[j])) ++j;
        if (j < size && j - i <= Nnml::kMaxTextLength) {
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
        // The tag after a list is the list's end, read as the reader reads it.
        state_ = State::ListEnd;
        tag_.clear();
        listEndLonger_ = false;
        tagLine_ = line_;
        return true;
    }
    if (blank != blankRun_) run_ = 0;
    blankRun_ = blank;
    if (!blank) {
        cell_ += c;
        sawText_ = true;
    }
    if (++run_ > Nnml::kMaxTextLength) {
        return Cut(std::string(blank ? "blanks in a list" : "a list cell") + " longer than the reader's limit " +
                   Limit("kNnmlMaxTextLength", Nnml::kMaxTextLength) + " characters");
    }
    return true;
}

bool LoadCheck::InListEnd(char c) {
    if (c != '>') {
        if (tag_.size() < Nnml::kListEndKept) {
            tag_ += c;
        } else {
            listEndLonger_ = true;
        }
        return true;
    }
    state_ = State::Outside;
    run_ = 0;
    if (Nnml::IsListEnd(tag_, listEndLonger_)) return true;
    // The reader's load ends here.
    state_ = State::Done;
    return Fault(tagLine_, Describe(open_.back()) + " ends with <" + Shown(tag_).substr(1, tag_.size()) +
                               (listEndLonger_ ? "...>" : ">") + " instead of </ParList>");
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
    if (++run_ > Nnml::kMaxTextLength) {
        return Cut("text between two tags longer than the reader's limit " +
                   Limit("kNnmlMaxTextLength", Nnml::kMaxTextLength) + " characters");
    }
    return true;
}

bool LoadCheck::StartList(Element& list) {
    state_ = State::List;
    rowCells_ = 0;
    rowBytes_ = 0;
    cell_.clear();
    blankRun_ = true;
    if (list.record == kNoRecord || list.kind != Kind::Nodes) return true;
    LayerRecord& layer = layers_[list.record];
    if (layer.width < 0 || layer.height < 0) {
        return Fault(tagLine_, LayerName(layer.index) + " has no Width or Height");
    }
    // Through 32-bit integers, which the 32-bit Windows build converts with
    // SSE2; a shape beyond them cannot be inserted anyway.
    const double most = 2147483647.0;
    const bool fits = layer.width > 0 && layer.height > 0 && layer.width <= most && layer.height <= most;
    const auto width = static_cast<std::uint32_t>(fits ? static_cast<std::int32_t>(layer.width) : 0);
    const auto height = static_cast<std::uint32_t>(fits ? static_cast<std::int32_t>(layer.height) : 0);
    layer.nodes = static_cast<std::uint64_t>(width) * height;
    layer.rowsLine = tagLine_;
    return true;
}

bool LoadCheck::Cell(const char* text, std::size_t size) {
    Element& list = open_.back();
    // The reader's limit on one row: all its cells together.
    rowBytes_ += size;
    if (rowBytes_ > Nnml::kMaxTextLength) {
        return Cut("a row of a list longer than the reader's limit " +
                   Limit("kNnmlMaxTextLength", Nnml::kMaxTextLength) + " characters");
    }
    const std::size_t cell = rowCells_++;
    if (rowCells_ == list.columns + 1) rowBytes_ = 0;
    if (lenient_ || list.record == kNoRecord) return true;
    if (cell == 0) rowLine_ = at_;
    const std::string shown = Shown(std::string(text, size));
    if (cell > 0) {
        if (!Nnml::IsFiniteDecimal(text, size)) {
            return Fault(at_, shown + " in a row of " + Describe(list) + " is not a number");
        }
        return true;
    }
    std::uint64_t key = 0;
    if (!Nnml::ReadWhole(std::string(text, size), kMostIndex, key)) {
        return Fault(at_, "the row key " + shown + " in " + Describe(list) + " is not a node number (0 to " +
                              std::to_string(kMostIndex) + ")");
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
    if (tract.fromKnown && key >= tract.fromNodes) {
        return Fault(at_, "the row key (FromNode) " + std::to_string(key) + " is outside " + LayerName(tract.from) +
                              (FindLayer(tract.from) == nullptr
                                   ? std::string(", which the document does not give before this tract")
                                   : ", which has " + std::to_string(tract.fromNodes) + " nodes"));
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
    auto count = [](std::size_t n, const char* one, const char* many) {
        return n == 0 ? std::string("no ") + one : std::to_string(n) + " " + (n == 1 ? one : many);
    };
    return Fault(rowLine_, "a row of " + Describe(list) + " has the key and " + count(cells - 1, "value", "values") +
                               ", but its list has " + count(list.columns, "column", "columns") +
                               ": a row is the key and a value for each column");
}

}  // namespace NorvelHost
