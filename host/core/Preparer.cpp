/*
 * Turns a raw CSV stream into training and test patterns, together with the Preparation that
 * repeats the same mapping on other files. Prepare reads the records once into columns of doubles,
 * chooses the training rows, takes offsets, factors and a numeric target's range from those rows
 * alone, and then adds each row to one of two stores in shuffled order. That order of steps
 * matters: the statistics need the split, and the patterns need the statistics. Column 0 is the
 * target throughout, so prep.inputs[c - 1] belongs to columns[c]. A false return can leave the
 * result partly filled.
 */
#include "Preparer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <random>
#include <unordered_map>
#include <unordered_set>

#include "CsvReader.h"
#include "NumberText.h"

namespace NorvelHost {

namespace {

// The order of a split: the same seed gives the same parts on every
// platform (the standard library's distributions do not promise that).
class SplitRandom {
public:
    explicit SplitRandom(std::uint32_t seed) : state_(seed) {}
    // The SplitMix64 generator: the state moves on by a fixed step and a copy of it is mixed.
    // Unsigned arithmetic wraps the same way everywhere. Changing any constant changes the parts
    // that a recorded seed gives.
    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [0, n).
    std::size_t Below(std::size_t n) {
        const std::uint64_t range = n;
        // The largest multiple of range that fits; draws at or above it are repeated, as a plain
        // remainder would favour small results. For range 10 the highest 64-bit value ends in 5,
        // so the limit ends in 0 and the top six values are drawn again. The range must not be 0.
        const std::uint64_t limit = ~std::uint64_t{0} - ~std::uint64_t{0} % range;
        std::uint64_t x = Next();
        while (x >= limit) x = Next();
        return static_cast<std::size_t>(x % range);
    }

private:
    std::uint64_t state_;
};

// One used column as read: numbers, or category numbers as doubles.
struct Column {
    std::string name;
    // Counted from 0 in the record; messages add 1.
    std::size_t field = 0;
    // Whether the column's kind is settled, by --categorical or by its first value that is not
    // missing.
    bool decided = false;
    bool categorical = false;
    // One entry per kept row, in step with the line numbers held in Prepare. In a categorical
    // column an entry is a position in categories.
    std::vector<double> values;
    std::vector<std::string> categories;
    // The way back from a category's text to its position in categories.
    std::unordered_map<std::string, std::size_t> index;
};

std::string Shown(const std::string& s) { return CsvReader::Shown(s); }

std::string Real(double v) { return NumberText::FormatReal(v, 6); }

// Rounds halves up, 2.5 to 3. Only for values that are not negative, since the result is unsigned.
std::size_t Round(double v) { return static_cast<std::size_t>(std::floor(v + 0.5)); }

}  // namespace

void Preparer::AppendPatternLine(std::string& text, Values inputs, Values targets) {
    char buffer[32];
    bool first = true;
    for (const Values& values : {inputs, targets}) {
        for (double v : values) {
            if (!first) text += ' ';
            first = false;
            // Gives the shortest text that reads back as the same double, at most 24 characters,
            // so the buffer always suffices. No terminating zero is written, hence the append up
            // to r.ptr.
            const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
            text.append(buffer, r.ptr);
        }
    }
    text += '\n';
}

// Serves a split without a given seed. Prepare records the number drawn, so that the split can be
// repeated.
std::uint32_t Preparer::DrawSeed() {
    std::random_device device;
    return static_cast<std::uint32_t>(device());
}

bool Preparer::Prepare(std::istream& csv, const std::string& name, const Options& options, Result& result,
                       std::string& error) {
    result = Result();
    Preparation& prep = result.preparation;
    CsvReader reader;
    if (!reader.Begin(csv, name, error)) return false;
    const std::vector<std::string>& header = reader.Header();
    prep.source = name;
    for (const std::string& h : header) prep.columns.push_back(Preparation::Trimmed(h));

    // The columns used, by name: the target first, then the inputs.
    std::unordered_map<std::string, std::vector<std::size_t>> byName;
    // Every position of a name is kept, so a name occurring twice is a fault only when that column
    // is asked for.
    for (std::size_t k = 0; k < prep.columns.size(); ++k) byName[prep.columns[k]].push_back(k);
    auto find = [&](const std::string& wanted, std::size_t& field) {
        const auto named = byName.find(wanted);
        const std::vector<std::size_t> at = named == byName.end() ? std::vector<std::size_t>() : named->second;
        if (at.size() == 1) {
            field = at[0];
            return true;
        }
        error = at.empty() ? name + ": no column named " + Shown(wanted) + " (the header names " +
                                 std::to_string(prep.columns.size()) + " columns)"
                           : name + ": columns " + std::to_string(at[0] + 1) + " and " + std::to_string(at[1] + 1) +
                                 " are both named " + Shown(wanted);
        return false;
    };
    if (options.target.empty()) {
        error = "no target column given";
        return false;
    }
    // The target takes slot 0 before any input is added; the loops below rely on it.
    std::vector<Column> columns(1);
    if (!find(options.target, columns[0].field)) return false;
    columns[0].name = options.target;
    std::vector<std::string> inputNames = options.inputs;
    if (inputNames.empty()) {
        // With no inputs chosen, all columns but the target are taken in header order. A nameless
        // or repeated column among them is then refused below.
        for (std::size_t k = 0; k < prep.columns.size(); ++k) {
            if (k != columns[0].field) inputNames.push_back(prep.columns[k]);
        }
    }
    std::unordered_set<std::size_t> used = {columns[0].field};
    for (const std::string& in : inputNames) {
        Column c;
        c.name = in;
        if (in.empty()) {
            error = name + ": a column without a name in the header (choose the inputs with --inputs)";
            return false;
        }
        if (!find(in, c.field)) return false;
        if (!used.insert(c.field).second) {
            error = "column " + Shown(in) + (c.field == columns[0].field ? " is the target; it cannot be an input too"
                                                                        : " is named twice among the inputs");
            return false;
        }
        columns.push_back(std::move(c));
    }
    if (columns.size() < 2) {
        error = name + ": no column left for the inputs";
        return false;
    }
    // Settles the kind before any row is read, so that codes such as 1, 2, 3 become categories and
    // not numbers.
    for (const std::string& cat : options.categorical) {
        bool used = false;
        for (Column& c : columns) {
            if (c.name == cat) {
                c.decided = c.categorical = used = true;
            }
        }
        if (!used) {
            error = "--categorical: " + Shown(cat) + " is neither the target nor an input";
            return false;
        }
    }

    // The rows, read once and held column by column.
    std::vector<std::string> fields;
    std::vector<double> cellValue(columns.size());
    std::vector<Preparation::Cell> cells(columns.size());
    std::vector<std::uint64_t> lines;
    std::string firstDropped;
    // What a kept row takes: with 8-byte values, a target and four inputs need 5 × 8 + 8 = 48
    // bytes, so a bound of 1 MiB admits 21845 rows. The texts of categories are not counted.
    const std::size_t perRow = columns.size() * sizeof(double) + sizeof(std::uint64_t);
    while (reader.Next(fields, error)) {
        ++result.rows;
        // A record of the wrong width ends the preparation even when rows with missing values may
        // be dropped.
        if (fields.size() != header.size()) {
            error = name + ":" + std::to_string(reader.Line()) + ": " + std::to_string(fields.size()) +
                    " fields, the header has " + std::to_string(header.size());
            return false;
        }
        std::string fault;
        for (std::size_t c = 0; c < columns.size() && fault.empty(); ++c) {
            Column& col = columns[c];
            const std::string& field = fields[col.field];
            cells[c] = Preparation::Classify(field, cellValue[c]);
            // Tested before the kind is settled, so a missing cell decides nothing. In a column
            // holding NA, 3, x the 3 makes it numeric and the x is a fault; had x come first, 3
            // would be a category.
            if (cells[c] == Preparation::Cell::Missing) {
                fault = reader.Where(col.field + 1) + col.name + ": a missing value";
            } else if (!col.decided) {
                col.decided = true;
                col.categorical = cells[c] == Preparation::Cell::Text;
            } else if (!col.categorical && cells[c] == Preparation::Cell::Text) {
                fault = reader.Where(col.field + 1) + col.name + ": " + Shown(field) +
                        " is not a number (the column's first value was one; --categorical " + col.name +
                        " reads it as categories)";
            }
        }
        if (!fault.empty()) {
            if (!options.dropMissing) {
                error = fault + (fault.find("missing") != std::string::npos ? " (--missing drop leaves such rows out)" : "");
                return false;
            }
            if (result.dropped++ == 0) firstDropped = fault;
            continue;
        }
        // Checked before anything of the row is stored. A bound of 0 means no limit.
        if (options.bound != 0 && (lines.size() + 1) * perRow > options.bound) {
            error = name + ":" + std::to_string(reader.Line()) + ": the rows would take more than " +
                    std::to_string(options.bound >> 20) + " MiB, the bound of what is held in memory";
            return false;
        }
        // Reached only when every used cell of the row passed, so all columns grow together and
        // entry i is the same row in each.
        for (std::size_t c = 0; c < columns.size(); ++c) {
            Column& col = columns[c];
            if (!col.categorical) {
                col.values.push_back(cellValue[c]);
                continue;
            }
            const std::string text = Preparation::Trimmed(fields[col.field]);
            auto it = col.index.find(text);
            if (it == col.index.end()) {
                if (col.categories.size() == Preparation::kMaxCategories) {
                    error = reader.Where(col.field + 1) + col.name + ": more than " +
                            std::to_string(Preparation::kMaxCategories) + " different values (" +
                            (c == 0 ? "a target of that many classes" : "an input of that many categories") +
                            "; is it a name or a key?)";
                    return false;
                }
                // The new number is the count before the text is appended, so it equals the text's
                // place in categories. Numbers therefore follow first appearance among the kept
                // rows.
                it = col.index.emplace(text, col.categories.size()).first;
                col.categories.push_back(text);
            }
            // Category numbers stay below 1000, which a double holds exactly, so casting back
            // later loses nothing.
            col.values.push_back(static_cast<double>(it->second));
        }
        lines.push_back(reader.Line());
    }
    // The loop ends both at the end of the file and on a reading fault; only error tells them
    // apart.
    if (!error.empty()) return false;
    const std::size_t n = lines.size();
    if (result.dropped > 0) {
        result.notes.push_back("left out " + std::to_string(result.dropped) + " of " + std::to_string(result.rows) +
                               " rows for missing or unreadable values (the first: " + firstDropped + ")");
    }
    if (n == 0) {
        error = name + (result.rows == 0 ? ": a header and no rows" : ": no row is left to prepare");
        return false;
    }

    // The split: shuffled, then per class (or over all rows) the first
    // share to the training part, in the shuffled order.
    const Column& target = columns[0];
    std::vector<std::size_t> order(n);
    for (std::size_t i = 0; i < n; ++i) order[i] = i;
    // Indexed by row, not by place in order. Without a split every row stays in the training part
    // and the file's order is kept.
    std::vector<bool> inTrain(n, true);
    if (options.split > 0.0) {
        prep.split = options.split;
        prep.hasSeed = true;
        prep.seed = options.hasSeed ? options.seed : DrawSeed();
        SplitRandom random(prep.seed);
        // A Fisher-Yates shuffle from the end: place i - 1 gets one of the first i entries, itself
        // included.
        for (std::size_t i = n; i > 1; --i) std::swap(order[i - 1], order[random.Below(i)]);
        const std::size_t groups = target.categorical ? target.categories.size() : 1;
        std::vector<std::size_t> size(groups, 0);
        std::vector<std::size_t> taken(groups, 0);
        for (std::size_t i = 0; i < n; ++i) ++size[target.categorical ? static_cast<std::size_t>(target.values[i]) : 0];
        for (std::size_t i : order) {
            const std::size_t g = target.categorical ? static_cast<std::size_t>(target.values[i]) : 0;
            // At least one row of each group goes to training. A split of 0.8 gives a class of 7
            // rows 5.6, rounded to 6, and leaves 1 for testing; a class of 2 gives 1.6, rounded to
            // 2, and leaves none.
            const std::size_t share = std::max<std::size_t>(1, Round(options.split * NumberText::CountToReal(size[g])));
            // Rows are met in shuffled order, so the first ones of each class are a random choice
            // from it.
            inTrain[i] = taken[g]++ < share;
        }
    }
    if (target.categorical) {
        std::vector<std::size_t> size(target.categories.size(), 0);
        for (std::size_t i = 0; i < n; ++i) ++size[static_cast<std::size_t>(target.values[i])];
        for (std::size_t k = 0; k < size.size(); ++k) {
            if (size[k] == 1) {
                result.notes.push_back("class " + Shown(target.categories[k]) + " has one row" +
                                       (options.split > 0.0 ? ": it is in the training part alone" : ""));
            }
        }
        if (target.categories.size() == 1) {
            result.notes.push_back("the target " + Shown(target.name) + " has one class only: there is nothing to tell apart");
        }
    }

    // Statistics of the training part.
    auto trainValues = [&](const Column& col, std::vector<double>& out) {
        out.clear();
        for (std::size_t i = 0; i < n; ++i) {
            if (inTrain[i]) out.push_back(col.values[i]);
        }
    };
    std::vector<double> v;
    prep.scale = options.scale;
    prep.dropMissing = options.dropMissing;
    prep.target.column = target.name;
    prep.target.categorical = target.categorical;
    if (target.categorical) {
        prep.target.classes = target.categories;
    } else {
        trainValues(target, v);
        prep.target.minimum = *std::min_element(v.begin(), v.end());
        prep.target.maximum = *std::max_element(v.begin(), v.end());
        if (prep.target.minimum == prep.target.maximum) {
            result.notes.push_back("the target " + Shown(target.name) + " is constant (" + Real(prep.target.minimum) +
                                   ") in the training part");
        }
        std::vector<double> distinct = v;
        std::sort(distinct.begin(), distinct.end());
        distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
        const bool whole = std::all_of(distinct.begin(), distinct.end(), [](double x) { return x == std::floor(x); });
        // Hints at class numbers read as quantities: 150 rows holding only 1, 2 and 3 give the
        // note. If every value occurs just once there is none, since nothing repeats as classes
        // would.
        if (whole && distinct.size() <= 20 && distinct.size() < v.size()) {
            result.notes.push_back("the target " + Shown(target.name) + " holds " + std::to_string(distinct.size()) +
                                   " whole numbers only, prepared as one value; if they name classes, give "
                                   "--categorical " + target.name);
        }
    }
    for (std::size_t c = 1; c < columns.size(); ++c) {
        const Column& col = columns[c];
        Preparation::Input in;
        in.column = col.name;
        in.categorical = col.categorical;
        if (col.categorical) {
            // Categories come from all kept rows, so one found only in the test part still has its
            // input.
            in.categories = col.categories;
            if (in.categories.size() == 1) {
                result.notes.push_back("input " + Shown(col.name) + " is constant (" + Shown(in.categories[0]) +
                                       "): it tells the network nothing");
            }
            prep.inputs.push_back(std::move(in));
            continue;
        }
        trainValues(col, v);
        const double low = *std::min_element(v.begin(), v.end());
        const double high = *std::max_element(v.begin(), v.end());
        if (low == high) {
            result.notes.push_back("input " + Shown(col.name) + " is constant (" + Real(low) +
                                   ") in the training part: it tells the network nothing, and is prepared as 0");
        }
        // Maps the training range onto 0 to 1: for 10 to 30 the offset is 10 and the factor 0.05,
        // so 20 becomes 0.5. A test value of 35 becomes 1.25, as nothing is clipped. A constant
        // column gets factor 0, which avoids dividing by zero.
        if (options.scale == Preparation::Scale::MinMax) {
            in.offset = low;
            in.factor = high > low ? 1.0 / (high - low) : 0.0;
        } else if (options.scale == Preparation::Scale::Standard) {
            double sum = 0.0;
            for (double x : v) sum += x;
            const double mean = sum / NumberText::CountToReal(v.size());
            double squares = 0.0;
            for (double x : v) squares += (x - mean) * (x - mean);
            // Divides by the count, not the count less one: values 2 and 4 have mean 3 and
            // deviation 1, and become -1 and 1.
            const double sd = std::sqrt(squares / NumberText::CountToReal(v.size()));
            in.offset = mean;
            in.factor = sd > 0.0 ? 1.0 / sd : 0.0;
        }
        // With Scale::None the default offset 0 and factor 1 remain, and values pass unchanged.
        prep.inputs.push_back(std::move(in));
    }

    // The patterns, in the shuffled order.
    const std::size_t inputs = prep.InputWidth();
    const std::size_t outputs = prep.OutputWidth();
    result.train = PatternStore(inputs, outputs, options.bound);
    result.test = PatternStore(inputs, outputs, options.bound);
    std::vector<double> in(inputs);
    std::vector<double> out(outputs);
    for (std::size_t i : order) {
        std::size_t k = 0;
        for (std::size_t c = 1; c < columns.size(); ++c) {
            const Preparation::Input& pi = prep.inputs[c - 1];
            if (pi.categorical) {
                // One input per category, in the order of categories: with red, green, blue, a
                // stored 1 gives 0, 1, 0.
                for (std::size_t m = 0; m < pi.categories.size(); ++m) in[k++] = m == static_cast<std::size_t>(columns[c].values[i]) ? 1.0 : 0.0;
            } else {
                in[k++] = Preparation::ScaleInput(pi, columns[c].values[i]);
            }
        }
        if (target.categorical) {
            // Class targets are exactly 0 and 1; only a numeric target goes through ScaleTarget.
            for (std::size_t m = 0; m < outputs; ++m) out[m] = m == static_cast<std::size_t>(target.values[i]) ? 1.0 : 0.0;
        } else {
            out[0] = prep.ScaleTarget(target.values[i]);
        }
        PatternStore& part = inTrain[i] ? result.train : result.test;
        // The row's line in the CSV file goes with its pattern, since shuffling has lost the
        // file's order.
        const PatternStore::Added added = part.Add(in, out, lines[i]);
        if (added != PatternStore::Added::Yes) {
            error = name + ": the prepared patterns would take more than " + std::to_string(options.bound >> 20) +
                    " MiB, the bound of what is held in memory";
            return false;
        }
    }
    return true;
}

}  // namespace NorvelHost
