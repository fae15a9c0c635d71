/*
 * Callbacks through which the scanner reports what it cut from the bytes given to See: tags,
 * cells, row ends, list ends and stray text. Each returns true to go on, or false with the reason
 * in problem_. Cells belong to the innermost open element, open_.back(). StartList has to run
 * before a list's cells arrive, because it gives the scanner the column count and works out the
 * node count that OnCell compares row keys with. OnCell in turn keeps the line of a row's first
 * cell for OnRowEnd to report.
 */
#include "LoadCheck.h"

// The watcher's side of the bytes: what the scanner (Nnml::Scanner, the
// reader's grammar) cuts them into, checked cell by cell and row by row.
// What each tag means: LoadTags.cpp.

#include "ObjectNames.h"

namespace NorvelHost {

namespace Nnml = Norvel::Nnml;

namespace {

std::string Limit(const char* name, std::uint64_t value) {
    return std::string(name) + " = " + std::to_string(value);
}

}  // namespace

// Unlike Fault, this fails in lenient mode too, and it leaves faultLine_ as it was.
bool LoadCheck::Cut(const std::string& what) {
    problem_ = scanner_.At(what);
    return false;
}

// In lenient mode the message is dropped and true comes back, so a caller's `return Fault(...)`
// means "go on" there.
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

// The test for kNoRecord comes first because such an element has no entry in layers_ or tracts_ to
// look up.
std::string LoadCheck::Describe(const Element& e) const {
    if (e.record == kNoRecord) return "a list";
    if (e.kind == Kind::Nodes) return "the Nodes list of " + LayerName(layers_[e.record].index);
    const TractRecord& t = tracts_[e.record];
    return "the Connections list (ToNode " + std::to_string(e.toNode) + ") of " + TractName(t.to, t.from);
}

std::size_t LoadCheck::See(const char* data, std::size_t size) {
    const std::size_t taken = scanner_.See(data, size);
    // A passed limit replaces whatever problem a callback noted during the same call.
    if (!scanner_.LimitPassed().empty()) problem_ = scanner_.LimitPassed();
    return taken;
}

bool LoadCheck::OnTag(const std::string& text) {
    // Only the address is kept, so tagText_ may be used no longer than the caller's string lives.
    tagText_ = &text;
    return Tag();
}

bool LoadCheck::OnListEnd(const std::string& kept, bool longer) {
    if (Nnml::IsListEnd(kept, longer)) return true;
    // The reader's load ends here.
    scanner_.Stop();
    // The scanner has been stopped before this, so the end holds in lenient mode as well, where
    // Fault returns true.
    return Fault(scanner_.TagLine(), Describe(open_.back()) + " ends with <" + Shown(kept).substr(1, kept.size()) +
                                         (longer ? "...>" : ">") + " instead of </ParList>");
}

bool LoadCheck::OnText() {
    const char* what = scanner_.Stopped() ? "text after the end of the document"
                                          : "text between tags, which no element of a network holds";
    return Fault(scanner_.Line(), what);
}

bool LoadCheck::StartList(Element& list) {
    // Done for every list, including one without a record, since the scanner needs the column
    // count to cut rows.
    scanner_.StartList(list.columns);
    if (list.record == kNoRecord || list.kind != Kind::Nodes) return true;
    LayerRecord& layer = layers_[list.record];
    // A negative size stands for one the document did not give.
    if (layer.width < 0 || layer.height < 0) {
        return Fault(scanner_.TagLine(), LayerName(layer.index) + " has no Width or Height");
    }
    // Through 32-bit integers, which the 32-bit Windows build converts with
    // SSE2; a shape beyond them cannot be inserted anyway.
    const double most = 2147483647.0;
    // A shape that does not fit gives 0 nodes, so OnCell then refuses even row key 0. NaN fails
    // these comparisons too and ends up the same way.
    const bool fits = layer.width > 0 && layer.height > 0 && layer.width <= most && layer.height <= most;
    const auto width = static_cast<std::uint32_t>(fits ? static_cast<std::int32_t>(layer.width) : 0);
    const auto height = static_cast<std::uint32_t>(fits ? static_cast<std::int32_t>(layer.height) : 0);
    // One factor is widened first: 65536 x 65536 is 4294967296, which 32-bit arithmetic would wrap
    // to 0.
    layer.nodes = static_cast<std::uint64_t>(width) * height;
    layer.rowsLine = scanner_.TagLine();
    return true;
}

bool LoadCheck::OnCell(const char* text, std::size_t size, std::size_t cell) {
    Element& list = open_.back();
    if (lenient_ || list.record == kNoRecord) return true;
    const std::uint64_t at = scanner_.CellLine();
    if (cell == 0) rowLine_ = at;
    if (cell > 0) {
        if (!Nnml::IsFiniteDecimal(text, size)) {
            return Fault(at, Shown(std::string(text, size)) + " in a row of " + Describe(list) + " is not a number");
        }
        return true;
    }
    std::uint64_t key = 0;
    // The first cell is the row's key and must be a whole number up to kMostIndex; later cells
    // need only be finite decimals.
    if (!Nnml::ReadWhole(std::string(text, size), kMostIndex, key)) {
        return Fault(at, "the row key " + Shown(std::string(text, size)) + " in " + Describe(list) +
                              " is not a node number (0 to " +
                              std::to_string(kMostIndex) + ")");
    }
    if (list.kind == Kind::Nodes) {
        LayerRecord& layer = layers_[list.record];
        ++layer.rows;
        // Rows are counted before this test, and the test comes before covered.Add, so the set
        // receives no key outside the layer.
        if (key >= layer.nodes) {
            return Fault(at, "the row key " + std::to_string(key) + " is outside " + LayerName(layer.index) +
                                  ", whose Width and Height give " + std::to_string(layer.nodes) + " nodes");
        }
        if (!layer.covered.Add(key)) {
            return Fault(at, "a second row for node " + std::to_string(key) + " of " + LayerName(layer.index));
        }
        return true;
    }
    TractRecord& tract = tracts_[list.record];
    ++tract.rows;
    if (tract.fromKnown && key >= tract.fromNodes) {
        return Fault(at, "the row key (FromNode) " + std::to_string(key) + " is outside " + LayerName(tract.from) +
                              (FindLayer(tract.from) == nullptr
                                   ? std::string(", which the document does not give before this tract")
                                   : ", which has " + std::to_string(tract.fromNodes) + " nodes"));
    }
    // One number per pair of nodes, where both layers' sizes are known.
    if (tract.countable && !tract.covered.Add(list.toNode * tract.fromNodes + key)) {
        // With 5 nodes in the from layer, ToNode 2 and key 3 give 2 * 5 + 3 = 13, which no other
        // pair shares as long as keys stay below 5.
        return Fault(at, "a second row for " + ObjectNames::Default(paradigm_, WeightIndex(tract, list.toNode, key)) +
                              " of " + TractName(tract.to, tract.from));
    }
    return true;
}

bool LoadCheck::OnRowEnd(std::size_t cells) {
    // Each row on a line of its own, the key and a cell per column, as
    // they are written; the reader would shift the cells of any other.
    const Element& list = open_.back();
    // No cells at all means there was no row to check. A list of 3 columns needs 4 cells. Past
    // this line cells is at least 1, so cells - 1 below cannot wrap.
    if (cells == 0 || cells == list.columns + 1) return true;
    auto count = [](std::size_t n, const char* one, const char* many) {
        // Gives "no value", "1 value" or "2 values".
        return n == 0 ? std::string("no ") + one : std::to_string(n) + " " + (n == 1 ? one : many);
    };
    return Fault(rowLine_, "a row of " + Describe(list) + " has the key and " + count(cells - 1, "value", "values") +
                               ", but its list has " + count(list.columns, "column", "columns") +
                               ": a row is the key and a value for each column");
}

}  // namespace NorvelHost
