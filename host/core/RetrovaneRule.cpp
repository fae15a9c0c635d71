/*
 * Rebuilds from the layers and tracts of a network the order in which the back-propagation sweeps
 * visit its layers, and words a refusal from it. TractsOf reduces the network to positions in a
 * layer list, Positions walks these from the output layer back towards the inputs, and Refusal
 * looks for computing layers without a position of their own. The layer list must be the same
 * throughout, since sources, roles and depths are all indexed by it.
 */
#include "RetrovaneRule.h"

#include <algorithm>
#include <cstddef>
#include <map>

#include "NetworkDriver.h"
#include "ObjectNames.h"

namespace NorvelHost {

using Norvel::IDX;
using Norvel::ULong;

namespace {

// The paradigm name that Retrovane.np reports.
constexpr const char* kParadigmName = "Retrovane Algorithm";

// The tracts into each layer, as positions in `layers`, ascending; and
// whether each layer has a tract out.
struct Tracts {
    std::vector<std::vector<std::size_t>> sources;
    std::vector<bool> hasOut;
};

Tracts TractsOf(Norvel::Paradigm& paradigm, const std::vector<IDX>& layers) {
    // Tracts name their source by layer index, while the tables count positions in `layers`; the
    // map leads from one to the other.
    std::map<ULong, std::size_t> position;
    for (std::size_t i = 0; i < layers.size(); ++i) position[layers[i].GetIndex()] = i;
    Tracts t{std::vector<std::vector<std::size_t>>(layers.size()), std::vector<bool>(layers.size(), false)};
    NetworkDriver driver(paradigm);
    for (std::size_t i = 0; i < layers.size(); ++i) {
        for (const IDX& tract : driver.Children(Norvel::kTypeTract, layers[i])) {
            const auto f = position.find(tract.GetFromLayerIndex().GetIndex());
            // A tract from a layer outside the list is left out.
            if (f == position.end()) continue;
            t.sources[i].push_back(f->second);
            t.hasOut[f->second] = true;
        }
        // The order decides depths, since the walk gives a hidden layer the depth of the first
        // path that reaches it.
        std::sort(t.sources[i].begin(), t.sources[i].end());
    }
    return t;
}

}  // namespace

bool RetrovaneRule::AppliesTo(Norvel::Paradigm& paradigm) { return paradigm.GetParadigmName() == kParadigmName; }

std::vector<long long> RetrovaneRule::Positions(Norvel::Paradigm& paradigm, const std::vector<IDX>& layers) {
    const Tracts t = TractsOf(paradigm, layers);
    const std::size_t n = layers.size();
    enum Role { Input, Hidden, Output };
    std::vector<Role> role(n);
    std::size_t output = n;
    for (std::size_t i = 0; i < n; ++i) {
        role[i] = t.sources[i].empty() ? Input : t.hasOut[i] ? Hidden : Output;
        // A later output layer replaces an earlier one; `n` means that none was found.
        if (role[i] == Output) output = i;
    }
    std::vector<long long> depth(n, -1);
    if (output == n) return depth;
    depth[output] = 0;
    // Depth first, as the module's recursion goes, on a stack of our own:
    // a chain of thousands of layers needs no deep machine stack.
    struct Frame {
        std::size_t layer;
        long long depth;
        std::size_t next;
    };
    std::vector<Frame> stack{{output, 0, 0}};
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next >= t.sources[top.layer].size()) {
            stack.pop_back();
            continue;
        }
        // `next` is advanced and the depth copied before anything is pushed, because a push may
        // move the stack and leave `top` dangling.
        const std::size_t f = t.sources[top.layer][top.next++];
        const long long d = top.depth + 1;
        if (role[f] == Input) {
            // A hidden layer is entered once only, which also ends the walk on a cycle.
            depth[f] = std::max(depth[f], d);
        } else if (depth[f] == -1) {
            depth[f] = d;
            stack.push_back({f, d, 0});
        }
    }
    return depth;
}

std::string RetrovaneRule::Refusal(Norvel::Paradigm& paradigm) {
    NetworkDriver driver(paradigm);
    const std::vector<IDX> layers = driver.Children(Norvel::kTypeLayer, NetworkDriver::General());
    const std::vector<long long> depth = Positions(paradigm, layers);
    const Tracts t = TractsOf(paradigm, layers);
    const std::size_t n = layers.size();
    std::size_t output = n;
    for (std::size_t i = 0; i < n; ++i) {
        if (depth[i] == 0 && !t.sources[i].empty()) output = i;
    }
    // A position holds the last layer, in slot order, of its depth.
    std::vector<std::size_t> holder(n, n);
    for (std::size_t k = 0; k < n; ++k) {
        if (depth[k] >= 0 && static_cast<std::size_t>(depth[k]) < n) holder[static_cast<std::size_t>(depth[k])] = k;
    }
    for (std::size_t k = 0; k < n; ++k) {
        // Input layers do not learn, so they may share a position. One of them can still be the
        // holder that displaces a computing layer.
        if (t.sources[k].empty()) continue;
        const std::string name = ObjectNames::Default(paradigm, layers[k]);
        if (depth[k] < 0) {
            // Without an output layer no layer has a depth, so the order explains nothing.
            if (output == n) return "";
            return name + " has no path to the output layer " + ObjectNames::Default(paradigm, layers[output]) +
                   " (its tracts form a cycle that none leads out of), so it would not learn";
        }
        // The index stays below `n`: a layer is pushed at most once, so no path is longer than `n`
        // - 1 steps. If H1 and H2 both have depth 1 and H2 comes later, H2 is the holder and H1 is
        // reported.
        const std::size_t other = holder[static_cast<std::size_t>(depth[k])];
        if (other != k) {
            return name + " and " + ObjectNames::Default(paradigm, layers[other]) + " share position " +
                   std::to_string(depth[k]) + " in the order of the sweeps, which visit one layer per position: " +
                   name + " would not learn";
        }
    }
    return "";
}

}  // namespace NorvelHost
