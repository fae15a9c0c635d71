/*
 * Finds objects of a network by name and reports on their values, as a table of statistics or as
 * one tract's weight matrix. Objects are reached through the driver's enumeration, layers under
 * General and tracts under a layer, while single values are read straight from the paradigm by a
 * parameter number the driver looks up once per walk. Summarize builds one record per object
 * through Summary and Spread, and WriteSummary lays those records out without touching the network
 * again. Find and WriteMatrix return false with the reason in error_; the statistics instead come
 * back with nothing counted when a parameter does not exist.
 */
#include "NetworkView.h"

#include <algorithm>
#include <cmath>

#include "NumberText.h"
#include "norvel/ParInfo.h"

namespace NorvelHost {

using Norvel::IDX;
using Norvel::ULong;

namespace {

std::string WithoutBlanks(const std::string& text) {
    std::string result;
    for (char c : text) {
        if (c != ' ' && c != '\t') result += c;
    }
    return result;
}

// Text already at or over the width comes back whole, never cut, which also keeps the unsigned
// subtraction from wrapping.
std::string Padded(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

}  // namespace

// Blanks are dropped on both sides, so "Tract(1, 0)" finds an object named "Tract(1,0)"; case
// still matters. The first match in enumeration order wins, each layer being tried before its own
// tracts. Nodes and connections are not searched, and `object` is left untouched on failure.
bool NetworkView::Find(const std::string& path, IDX& object) {
    const std::string wanted = WithoutBlanks(path);
    const IDX general(Norvel::kTypeGeneral, 0);
    if (wanted == "General") {
        object = general;
        return true;
    }
    for (const IDX& layer : driver_.Children(Norvel::kTypeLayer, general)) {
        if (WithoutBlanks(driver_.Name(layer)) == wanted) {
            object = layer;
            return true;
        }
        for (const IDX& tract : driver_.Children(Norvel::kTypeTract, layer)) {
            if (WithoutBlanks(driver_.Name(tract)) == wanted) {
                object = tract;
                return true;
            }
        }
    }
    error_ = "the network has no object '" + path +
             "' (objects: General, Layer(i) for layer i, Tract(to,from) for the tract from layer from to layer to)";
    return false;
}

// Gives 0 both for a parameter that layers do not have and for one that holds 0, so a caller
// cannot tell the two apart.
std::int64_t NetworkView::LongValue(const IDX& layer, const char* name) {
    ULong number = 0;
    if (!driver_.FindParameter(Norvel::kTypeLayer, name, number)) return 0;
    const Norvel::ParInfo* p = paradigm_.GetParameter(number, layer);
    return p != nullptr ? p->GetLong() : 0;
}

// Walks the children of `parent` once, keeping only running figures, so the memory needed does not
// grow with a tract's size. An unknown parameter returns the statistics as constructed. For the
// values 3 and 4 the exponent goes from 1 to 2, the scaled mean ends at 0.875 and the scaled
// deviation at 0.125; times 4 they give 3.5 and 0.5.
NetworkView::Statistics NetworkView::Spread(const IDX& parent, ULong childType, const std::string& valueName) {
    Statistics s;
    ULong number = 0;
    if (!driver_.FindParameter(childType, valueName, number)) return s;
    // Welford's running mean and sum of squared deviations, over the values
    // divided by a power of two that the largest magnitude so far reaches
    // (2^exponent <= |v| < 2^(exponent+1)): each step stays within a few
    // units, so values up to the largest double give a finite spread, and
    // the power of two scales without rounding.
    double mean = 0.0;
    double m2 = 0.0;
    bool scaled = false;
    int exponent = 0;
    IDX p = parent;
    for (IDX c = paradigm_.GetFirstObject(childType, p); !paradigm_.IsEndObject(c); paradigm_.NextObject(c)) {
        const Norvel::ParInfo* value = paradigm_.GetParameter(number, c);
        // A child without the value is left out of the count as well, so the mean is taken over
        // the values actually read.
        if (value == nullptr) continue;
        const double v = value->GetContinuous();
        if (s.count == 0) s.minimum = s.maximum = v;
        s.minimum = std::min(s.minimum, v);
        s.maximum = std::max(s.maximum, v);
        // Zero, infinities and NaN have no usable exponent and must not set the scale; they still
        // enter the count and the mean below.
        if (std::isfinite(v) && v != 0.0) {
            int e = 0;
            std::frexp(v, &e);
            // The flag is needed because exponents can be negative: a first value of 0.25 has e -
            // 1 = -2, which is not above the initial 0 but must still become the scale.
            if (!scaled || e - 1 > exponent) {
                if (scaled) {
                    mean = std::ldexp(mean, exponent - (e - 1));
                    // Squares scale by the square of the factor, hence twice the shift used for
                    // the mean. What was gathered so far has to move to the new scale before the
                    // next value joins it.
                    m2 = std::ldexp(m2, 2 * (exponent - (e - 1)));
                }
                exponent = e - 1;
                scaled = true;
            }
        }
        const double x = scaled ? std::ldexp(v, -exponent) : v;
        ++s.count;
        const double delta = x - mean;
        mean += delta / NumberText::CountToReal(s.count);
        m2 += delta * (x - mean);
    }
    if (s.count > 0) {
        s.mean = scaled ? std::ldexp(mean, exponent) : mean;
        // Divides by the count, not by one less: this is the deviation of the whole population,
        // and a single value gives 0.
        const double deviation = std::sqrt(m2 / NumberText::CountToReal(s.count));
        s.deviation = scaled ? std::ldexp(deviation, exponent) : deviation;
    }
    return s;
}

// Anything that is not a layer is treated as a tract, so General must not be passed in. `from` is
// filled for tracts alone, and WriteSummary relies on that to tell the two kinds apart.
NetworkView::ObjectSummary NetworkView::Summary(const IDX& object) {
    ObjectSummary s;
    s.object = object;
    s.name = driver_.Name(object);
    if (object.GetType() == Norvel::kTypeLayer) {
        s.width = LongValue(object, "Width");
        s.height = LongValue(object, "Height");
        // A paradigm whose nodes have no bias (a map's) names no value here.
        ULong bias = 0;
        // Just the existence of the parameter matters here; Spread looks up the number again for
        // itself.
        s.valueName = driver_.FindParameter(Norvel::kTypeNode, "Bias", bias) ? "Bias" : "";
        if (!s.valueName.empty()) s.values = Spread(object, Norvel::kTypeNode, s.valueName);
    } else {
        s.from = driver_.Name(object.GetFromLayerIndex());
        s.height = static_cast<std::int64_t>(driver_.Children(Norvel::kTypeNode, object.GetToLayerIndex()).size());
        s.width = static_cast<std::int64_t>(driver_.Children(Norvel::kTypeNode, object.GetFromLayerIndex()).size());
        s.valueName = "Weight";
        s.values = Spread(object, Norvel::kTypeConnection, s.valueName);
    }
    return s;
}

std::vector<NetworkView::ObjectSummary> NetworkView::Summarize(const IDX* within) {
    std::vector<ObjectSummary> result;
    // Null and General both mean the whole network; any other object gives a single record, so a
    // layer named here comes without its tracts.
    if (within != nullptr && within->GetType() != Norvel::kTypeGeneral) {
        result.push_back(Summary(*within));
        return result;
    }
    for (const IDX& layer : driver_.Children(Norvel::kTypeLayer, IDX(Norvel::kTypeGeneral, 0))) {
        result.push_back(Summary(layer));
        for (const IDX& tract : driver_.Children(Norvel::kTypeTract, layer)) result.push_back(Summary(tract));
    }
    return result;
}

// Adds one per node, input nodes included, and one per connection: layers of 2 and 1 nodes joined
// by 2 connections give 5. Connections are stepped through rather than collected with Children,
// which would build a list as long as the tract.
std::uint64_t NetworkView::CountValues() {
    std::uint64_t count = 0;
    const IDX general(Norvel::kTypeGeneral, 0);
    for (const IDX& layer : driver_.Children(Norvel::kTypeLayer, general)) {
        count += driver_.Children(Norvel::kTypeNode, layer).size();
        for (const IDX& tract : driver_.Children(Norvel::kTypeTract, layer)) {
            IDX t = tract;
            for (IDX c = paradigm_.GetFirstObject(Norvel::kTypeConnection, t); !paradigm_.IsEndObject(c);
                 paradigm_.NextObject(c)) {
                ++count;
            }
        }
    }
    return count;
}

void NetworkView::WriteSummary(std::ostream& out, const std::vector<ObjectSummary>& summaries, int digits) {
    // A table: a layer's shape is width x height, a tract's rows (nodes it
    // leads to) x columns (nodes it comes from).
    std::vector<std::vector<std::string>> cells = {
        {"object", "shape", "count", "values", "min", "max", "mean", "std"}};
    for (const ObjectSummary& s : summaries) {
        const bool layer = s.from.empty();
        std::vector<std::string> row = {layer ? s.name : s.name + " from " + s.from,
                                        layer ? std::to_string(s.width) + "x" + std::to_string(s.height)
                                              : std::to_string(s.height) + "x" + std::to_string(s.width),
                                        std::to_string(s.values.count), s.valueName};
        // With nothing counted the row ends after four cells, since there are no figures to show.
        // The loops below therefore go by each row's own size, not the header's.
        if (s.values.count > 0) {
            for (double v : {s.values.minimum, s.values.maximum, s.values.mean, s.values.deviation}) {
                row.push_back(NumberText::FormatReal(v, digits));
            }
        }
        cells.push_back(row);
    }
    // Widths need all rows first, so the cells are gathered as text before anything is written.
    std::vector<std::size_t> widths(cells[0].size(), 0);
    for (const auto& row : cells) {
        for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], row[c].size());
    }
    for (const auto& row : cells) {
        std::string line;
        for (std::size_t c = 0; c < row.size(); ++c) {
            std::string cell = row[c];
            // Names left, numbers right.
            if (c == 0 || c == 3) cell.resize(widths[c], ' ');
            else cell = Padded(cell, widths[c]);
            line += (c == 0 ? "" : "  ") + cell;
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out << line << '\n';
    }
}

// Prints a line for each receiving node that has connections; a missing connection leaves its cell
// blank. This relies on the connections arriving grouped by receiving node, because a row is
// written as soon as that node changes.
bool NetworkView::WriteMatrix(std::ostream& out, const IDX& tract, int digits) {
    if (tract.GetType() != Norvel::kTypeTract) {
        error_ = "--weights needs a tract, such as 'Tract(1,0)'";
        return false;
    }
    ULong number = 0;
    if (!driver_.FindParameter(Norvel::kTypeConnection, "Weight", number)) {
        error_ = driver_.Error();
        return false;
    }
    const std::size_t columns = driver_.Children(Norvel::kTypeNode, tract.GetFromLayerIndex()).size();
    const std::size_t rows = driver_.Children(Norvel::kTypeNode, tract.GetToLayerIndex()).size();
    // Every cell as wide as the widest number can be at these digits.
    const std::size_t width = static_cast<std::size_t>(digits) + 7;
    // The label column fits the highest row index, at least two wide: 101 rows end at index 100
    // and need three. The test for 0 keeps the unsigned subtraction from wrapping.
    const std::size_t label = std::max<std::size_t>(std::to_string(rows == 0 ? 0 : rows - 1).size(), 2);
    out << driver_.Name(tract) << " from " << driver_.Name(tract.GetFromLayerIndex())
        << ": Weight(to,from), a row per node of " << driver_.Name(tract.GetToLayerIndex())
        << ", a column per node of " << driver_.Name(tract.GetFromLayerIndex()) << '\n'
        << std::string(label, ' ');
    for (std::size_t c = 0; c < columns; ++c) out << ' ' << Padded(std::to_string(c), width);
    // One row at a time as the connections come, so that nothing the size
    // of the tract is held.
    std::vector<std::string> row(columns);
    std::size_t current = 0;
    bool any = false;
    // Starts with the line break, so the header is left open and the final one closes the last
    // row. Clearing each cell keeps a weight from showing up again in a later row that lacks that
    // connection.
    auto flush = [&]() {
        out << '\n' << Padded(std::to_string(current), label);
        for (std::string& cell : row) {
            out << ' ' << Padded(cell, width);
            cell.clear();
        }
    };
    IDX t = tract;
    for (IDX c = paradigm_.GetFirstObject(Norvel::kTypeConnection, t); !paradigm_.IsEndObject(c);
         paradigm_.NextObject(c)) {
        // Must run before `current` moves on, as the finished row is labelled with it. `any`
        // prevents an empty row 0 when the first connection leads to a later node.
        if (any && c.GetToNodeIndex() != current) flush();
        current = c.GetToNodeIndex();
        any = true;
        const Norvel::ParInfo* value = paradigm_.GetParameter(number, c);
        // The row has exactly `columns` cells, so an index beyond them is skipped instead of
        // written out of bounds.
        if (c.GetFromNodeIndex() < columns && value != nullptr) {
            row[c.GetFromNodeIndex()] = NumberText::FormatReal(value->GetContinuous(), digits);
        }
    }
    // The last row has no following connection to trigger it; a tract without connections prints
    // the header alone.
    if (any) flush();
    out << '\n';
    return true;
}

}  // namespace NorvelHost
