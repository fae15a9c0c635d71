/*
 * Turns the text of a parameter sweep into a list of runs, each a set of name and value pairs.
 * ParseAxis reads one parameter with its values; the axes then go either to Grid, which lists each
 * combination, or to Sample, which draws a given number from a seed. Values stay text throughout,
 * and `kMaxRuns` bounds the values of an axis and the runs of a plan. ParseHidden stands apart and
 * reads layer sizes.
 */
#include "SweepPlan.h"

#include <cerrno>
#include <cstdlib>
#include <set>

namespace NorvelHost {

namespace {

// Takes digits with an optional minus, no plus sign or blanks. At most 18 characters always fit a
// long long, so the conversion cannot overflow. `value` is left alone on failure.
bool ParseInteger(const std::string& text, long long& value) {
    if (text.empty() || text.size() > 18) return false;
    std::size_t i = text[0] == '-' ? 1 : 0;
    if (i == text.size()) return false;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    value = std::strtoll(text.c_str(), nullptr, 10);
    return true;
}

// splitmix64, as the trainer's shuffles use.
std::uint64_t Mix(std::uint64_t& state) {
    // The caller's state moves on with each call, so successive draws differ; unsigned overflow
    // simply wraps.
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

}  // namespace

bool SweepPlan::ParseAxis(const std::string& text, Axis& axis, std::string& error) {
    axis = Axis();
    // The first equals sign ends the name, so "a=b=c" gives the name "a" and the value "b=c".
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos || equals == 0) {
        error = "--grid " + text + ": give NAME=VALUE,VALUE,... (or NAME=FROM..TO)";
        return false;
    }
    axis.name = text.substr(0, equals);
    const std::string list = text.substr(equals + 1);
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = list.find(',', start);
        const std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // Catches "1,,2", a trailing comma and a missing list alike.
        if (item.empty()) {
            error = "--grid " + axis.name + ": an empty value";
            return false;
        }
        const std::size_t dots = item.find("..");
        if (dots != std::string::npos) {
            long long from = 0, to = 0;
            // "1..4" stands for 1, 2, 3 and 4. Both ends must be whole numbers, so "0.1..0.5" is
            // refused, as is "3..1".
            if (!ParseInteger(item.substr(0, dots), from) || !ParseInteger(item.substr(dots + 2), to) || to < from) {
                error = "--grid " + axis.name + ": '" + item + "' is no range of whole numbers FROM..TO";
                return false;
            }
            // FROM..TO holds one value more than the difference, hence >=. Testing before the loop
            // keeps a huge range from filling memory.
            if (static_cast<unsigned long long>(to - from) >= kMaxRuns) {
                error = "--grid " + axis.name + ": '" + item + "' gives more than " + std::to_string(kMaxRuns) + " values";
                return false;
            }
            for (long long v = from; v <= to; ++v) axis.values.push_back(std::to_string(v));
        } else {
            axis.values.push_back(item);
        }
        // Counts the items together: "1..3,10" makes four values.
        if (axis.values.size() > kMaxRuns) {
            error = "--grid " + axis.name + ": more than " + std::to_string(kMaxRuns) + " values";
            return false;
        }
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return true;
}

bool SweepPlan::Grid(const std::vector<Axis>& axes, std::vector<Run>& runs, std::string& error) {
    runs.clear();
    std::set<std::string> names;
    std::size_t count = 1;
    for (const Axis& a : axes) {
        if (!names.insert(a.name).second) {
            error = "the sweep names " + a.name + " twice";
            return false;
        }
        if (a.values.empty()) {
            error = "the sweep's " + a.name + " has no values";
            return false;
        }
        // Dividing avoids an overflow in the product. With a limit of 100 and 20 combinations so
        // far, 5 values pass (100 / 5 = 20) and 6 do not (100 / 6 = 16). Empty axes were refused
        // above, so the divisor is not zero.
        if (count > kMaxRuns / a.values.size()) {
            error = "the sweep has more than " + std::to_string(kMaxRuns) + " runs";
            return false;
        }
        count *= a.values.size();
    }
    runs.reserve(count);
    // With no axes the count stays 1, and the plan is a single run without settings.
    for (std::size_t r = 0; r < count; ++r) {
        Run run;
        std::size_t rest = r;
        // The last axis changes fastest.
        std::vector<std::size_t> pick(axes.size());
        // Reads the run number as digits, one per axis. For axes of 2 and 3 values, run 4 picks 4
        // % 3 = 1 on the last axis and leaves 1, which picks 1 on the first.
        for (std::size_t k = axes.size(); k-- > 0;) {
            pick[k] = rest % axes[k].values.size();
            rest /= axes[k].values.size();
        }
        // A second pass, forwards, so that a run lists its settings in the order of the axes.
        for (std::size_t k = 0; k < axes.size(); ++k) run.emplace_back(axes[k].name, axes[k].values[pick[k]]);
        runs.push_back(std::move(run));
    }
    return true;
}

bool SweepPlan::Sample(const std::vector<Axis>& axes, std::size_t count, std::uint32_t seed, std::vector<Run>& runs,
                       std::string& error) {
    std::vector<Run> grid;
    // The same checks as a grid's, on one combination.
    std::vector<Axis> firsts;
    // One value per axis keeps this trial grid at a single run, so a sample may draw from axes
    // whose full grid would be too large. An empty axis stays empty for Grid to refuse, which also
    // rules out a division by zero in the draws.
    for (const Axis& a : axes) firsts.push_back({a.name, a.values.empty() ? std::vector<std::string>() : std::vector<std::string>{a.values[0]}});
    if (!Grid(firsts, grid, error)) return false;
    if (count == 0 || count > kMaxRuns) {
        error = "a sample of " + std::to_string(count) + " runs: give 1 to " + std::to_string(kMaxRuns);
        return false;
    }
    runs.clear();
    // The seed fills the upper half of the state over a fixed lower half. The same seed and axes
    // give the same runs, and a longer sample starts with those of a shorter one.
    std::uint64_t state = static_cast<std::uint64_t>(seed) << 32 | 0x5EEDu;
    for (std::size_t r = 0; r < count; ++r) {
        Run run;
        // Each draw is independent, so a run can occur twice. The draws follow the order of the
        // axes, so reordering them changes the sample.
        for (const Axis& a : axes) run.emplace_back(a.name, a.values[Mix(state) % a.values.size()]);
        runs.push_back(std::move(run));
    }
    return true;
}

bool SweepPlan::ParseHidden(const std::string& text, std::vector<std::pair<std::uint32_t, std::uint32_t>>& layers,
                            std::string& error) {
    layers.clear();
    std::size_t start = 0;
    while (true) {
        const std::size_t dash = text.find('-', start);
        const std::string item = text.substr(start, dash == std::string::npos ? std::string::npos : dash - start);
        const std::size_t x = item.find('x');
        // The height stays 1 when none is given: "8-4x3" gives 8 by 1, then 4 by 3.
        long long w = 0, h = 1;
        const bool ok = x == std::string::npos ? ParseInteger(item, w)
                                               : ParseInteger(item.substr(0, x), w) && ParseInteger(item.substr(x + 1), h);
        // An empty item, as in "8-", is no number and fails here. The upper limits keep both casts
        // below within 32 bits.
        if (!ok || w < 1 || h < 1 || w > 1000000 || h > 1000000) {
            error = "hidden '" + text + "': give each hidden layer as WIDTH or WIDTHxHEIGHT, joined by '-'";
            return false;
        }
        layers.emplace_back(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h));
        if (dash == std::string::npos) break;
        start = dash + 1;
    }
    return true;
}

}  // namespace NorvelHost
