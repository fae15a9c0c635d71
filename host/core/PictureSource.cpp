/*
 * Gathers from a paradigm the numbers that pictures are drawn from: the whole network, one weight
 * matrix, a map's distances between units, or a two-input network's outputs over its input plane.
 * Find turns parameter names into the numbers used to read values, ReadMatrix serves Describe,
 * Weights and Map, and Columns gives Describe its layout and Regions its test for backward tracts.
 * Regions alone runs the network, and writes the activations back afterwards. A failure returns
 * false with its message in error_, and the result, which is reset at the start, may then be
 * partly filled.
 */
#include "PictureSource.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "MapPicture.h"
#include "NetworkDriver.h"
#include "ObjectNames.h"
#include "RetrovaneRule.h"
#include "norvel/ParInfo.h"

namespace NorvelHost {

using Norvel::IDX;
using Norvel::ParInfo;
using Norvel::ULong;

namespace {

// Stands for a value that is not there, such as a connection that does not exist, so that it
// cannot be mistaken for a real 0.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

// Returns false so that a caller can record the message and leave in one statement.
bool PictureSource::Fail(const std::string& message) {
    error_ = message;
    return false;
}

// The number is the entry's place in the whole list, counting null entries and those that are not
// parameters. On failure `number` keeps its old value and error_ is set, which a caller that
// treats the parameter as optional has to clear.
bool PictureSource::Find(ULong type, const std::string& name, ULong& number) {
    const auto* list = paradigm_.GetParameterInfo(type, 0);
    if (list != nullptr) {
        for (std::size_t i = 0; i < list->size(); ++i) {
            const ParInfo* p = (*list)[i];
            if (p != nullptr && p->IsParameter() && p->GetName() == name) {
                number = static_cast<ULong>(i);
                return true;
            }
        }
    }
    return Fail("the paradigm has no parameter \"" + name + "\"");
}

std::string PictureSource::Name(const IDX& object) { return ObjectNames::Shown(paradigm_, object); }

std::string PictureSource::TractName(ULong to, ULong from) { return Name(ObjectNames::Tract(to, from)); }

// A missing, zero or negative size comes back as 0 and is no failure; only a paradigm without the
// parameters fails. Describe and Map compare width × height with the number of nodes and fall back
// to a single row where they differ.
bool PictureSource::Shape(const IDX& layer, std::size_t& width, std::size_t& height) {
    ULong w = 0, h = 0;
    if (!Find(Norvel::kTypeLayer, "Width", w) || !Find(Norvel::kTypeLayer, "Height", h)) return false;
    const ParInfo* pw = paradigm_.GetParameter(w, layer);
    const Norvel::Long wv = pw != nullptr ? pw->GetLong() : 0;
    const ParInfo* ph = paradigm_.GetParameter(h, layer);
    const Norvel::Long hv = ph != nullptr ? ph->GetLong() : 0;
    width = wv > 0 ? static_cast<std::size_t>(wv) : 0;
    height = hv > 0 ? static_cast<std::size_t>(hv) : 0;
    return true;
}

std::vector<std::size_t> PictureSource::Columns(const std::vector<IDX>& layers) {
    std::vector<std::size_t> columns(layers.size(), 0);
    if (RetrovaneRule::AppliesTo(paradigm_)) {
        // The module's own order, input side first; a layer that no path to
        // the output reaches stands at the input side.
        const std::vector<long long> depth = RetrovaneRule::Positions(paradigm_, layers);
        long long deepest = 0;
        for (long long d : depth) deepest = std::max(deepest, d);
        for (std::size_t i = 0; i < layers.size(); ++i) {
            // Positions count from the output side, columns from the input side, hence the
            // subtraction: depths 2, 1, 0 and -1 become columns 0, 1, 2 and 0.
            columns[i] = depth[i] < 0 ? 0 : static_cast<std::size_t>(deepest - depth[i]);
        }
        return columns;
    }
    // Any other module: each layer one column after the farthest layer that
    // a tract into it comes from, counted from the layers without tracts in;
    // a cycle stops growing at the number of layers.
    std::map<ULong, std::size_t> position;
    for (std::size_t i = 0; i < layers.size(); ++i) position[layers[i].GetIndex()] = i;
    std::vector<std::pair<std::size_t, std::size_t>> tracts;  // (to, from)
    NetworkDriver driver(paradigm_);
    for (std::size_t i = 0; i < layers.size(); ++i) {
        for (const IDX& tract : driver.Children(Norvel::kTypeTract, layers[i])) {
            const auto f = position.find(tract.GetFromLayerIndex().GetIndex());
            // A tract from a layer to itself is left out, as it would push the layer past its own
            // column; so is one from a layer outside the list.
            if (f != position.end() && f->second != i) tracts.emplace_back(i, f->second);
        }
    }
    // Each round pushes to-layers right until nothing moves. With tracts 0 to 1, 1 to 2 and 0 to
    // 2, layer 2 ends in column 2, not 1, because the longer path wins. A path without cycles has
    // fewer tracts than there are layers, so this many rounds are enough for any order of the
    // tracts.
    for (std::size_t round = 0; round < layers.size(); ++round) {
        bool changed = false;
        for (const auto& t : tracts) {
            const std::size_t c = columns[t.second] + 1;
            // The second condition bounds a cycle: two layers feeding each other stop at columns 1
            // and 0, since column 2 is not below the number of layers.
            if (c > columns[t.first] && c < layers.size()) {
                columns[t.first] = c;
                changed = true;
            }
        }
        if (!changed) break;
    }
    return columns;
}

// Walks the tract's connections once. Rows are to-nodes and columns from-nodes, so the weight from
// node s to node r lies at r * columns + s. Without `keep` the values are left alone and only the
// range is found, which spares the memory of a large matrix.
bool PictureSource::ReadMatrix(const IDX& tract, std::size_t rows, std::size_t columns, std::vector<double>& values,
                               double& lowest, double& highest, bool& any, bool keep) {
    ULong weight = 0;
    if (!Find(Norvel::kTypeConnection, "Weight", weight)) return false;
    if (keep) values.assign(rows * columns, kNaN);
    // The range starts inside out, so the first finite weight replaces both ends.
    lowest = std::numeric_limits<double>::infinity();
    highest = -lowest;
    any = false;
    IDX parent = tract;
    for (IDX c = paradigm_.GetFirstObject(Norvel::kTypeConnection, parent); !paradigm_.IsEndObject(c);
         paradigm_.NextObject(c)) {
        const std::size_t r = c.GetToNodeIndex();
        const std::size_t s = c.GetFromNodeIndex();
        // The node indices come from the connection itself; one outside the matrix would write
        // past the end of `values`.
        if (r >= rows || s >= columns) continue;
        const ParInfo* p = paradigm_.GetParameter(weight, c);
        if (p == nullptr) continue;
        const double w = p->GetContinuous();
        if (keep) values[r * columns + s] = w;
        // A weight that is infinite or NaN stays in the matrix but not in the range, where it
        // would spoil any scale made from the two ends.
        if (!std::isfinite(w)) continue;
        any = true;
        lowest = std::min(lowest, w);
        highest = std::max(highest, w);
    }
    if (!any) lowest = highest = 0.0;
    return true;
}

// Works in two passes, layers and then tracts, because a tract refers to its layers by their place
// in network.layers. A tract with more than `connectionsUpTo` nodes on either side gets its range
// of weights but not the weights themselves.
bool PictureSource::Describe(NorvelPictures::NetworkDescription& network, std::size_t connectionsUpTo) {
    network = NorvelPictures::NetworkDescription();
    NetworkDriver driver(paradigm_);
    const std::vector<IDX> layers = driver.Children(Norvel::kTypeLayer, NetworkDriver::General());
    ULong act = 0, bias = 0;
    if (!Find(Norvel::kTypeNode, "Act", act)) return false;
    // A paradigm whose nodes have no bias (a map's) shows none.
    const bool biases = Find(Norvel::kTypeNode, "Bias", bias);
    // Find has left a message if there is no bias; without this a successful call would end with
    // an error set.
    error_.clear();
    network.hasBiases = biases;
    const std::vector<std::size_t> columns = Columns(layers);

    // By column, then by slot.
    std::vector<std::size_t> order(layers.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Stable, so layers of the same column keep their slot order: columns 0, 1, 0 give the order
    // 0, 2, 1.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return columns[a] < columns[b]; });
    std::map<ULong, std::size_t> position;
    std::vector<std::size_t> nodes(layers.size(), 0);
    for (std::size_t i : order) {
        NorvelPictures::NetworkDescription::Layer layer;
        layer.name = Name(layers[i]);
        layer.column = columns[i];
        if (!Shape(layers[i], layer.width, layer.height)) return false;
        for (const IDX& node : driver.Children(Norvel::kTypeNode, layers[i])) {
            const ParInfo* a = paradigm_.GetParameter(act, node);
            // A node without a value still gets an entry, so that entry k of activations and of
            // biases belongs to the same node.
            layer.activations.push_back(a != nullptr ? a->GetContinuous() : kNaN);
            const ParInfo* b = biases ? paradigm_.GetParameter(bias, node) : nullptr;
            layer.biases.push_back(b != nullptr ? b->GetContinuous() : kNaN);
        }
        // The shape must cover the nodes; where it does not, one row of them.
        if (layer.width * layer.height != layer.activations.size()) {
            layer.width = layer.activations.size();
            layer.height = 1;
        }
        nodes[i] = layer.activations.size();
        position[layers[i].GetIndex()] = network.layers.size();
        network.layers.push_back(std::move(layer));
    }
    // Needs every layer placed already: in a network with cycles a tract may come from a layer
    // that stands later in the order.
    for (std::size_t i : order) {
        for (const IDX& tract : driver.Children(Norvel::kTypeTract, layers[i])) {
            const auto from = position.find(tract.GetFromLayerIndex().GetIndex());
            if (from == position.end()) continue;
            NorvelPictures::NetworkDescription::Tract t;
            t.name = Name(tract);
            t.to = position[layers[i].GetIndex()];
            t.from = from->second;
            t.rows = network.layers[t.to].activations.size();
            t.columns = network.layers[t.from].activations.size();
            const bool keep = t.rows <= connectionsUpTo && t.columns <= connectionsUpTo;
            if (!ReadMatrix(tract, t.rows, t.columns, t.weights, t.lowest, t.highest, t.hasWeights, keep)) return false;
            network.tracts.push_back(std::move(t));
        }
    }
    return true;
}

bool PictureSource::Weights(ULong to, ULong from, NorvelPictures::WeightMatrix& matrix) {
    matrix = NorvelPictures::WeightMatrix();
    const IDX toLayer = ObjectNames::Layer(to);
    const IDX fromLayer = ObjectNames::Layer(from);
    IDX tract = ObjectNames::Tract(to, from);
    // Asked before anything is read, so that a wrong pair of layers gives a message naming the
    // tract instead of an empty matrix.
    if (!paradigm_.ExistsObject(tract)) return Fail("the network has no tract " + ObjectNames::Default(paradigm_, tract));
    matrix.name = TractName(to, from);
    matrix.toName = Name(toLayer);
    matrix.fromName = Name(fromLayer);
    NetworkDriver driver(paradigm_);
    matrix.rows = driver.Children(Norvel::kTypeNode, toLayer).size();
    matrix.columns = driver.Children(Norvel::kTypeNode, fromLayer).size();
    if (!Shape(fromLayer, matrix.fromWidth, matrix.fromHeight) || !Shape(toLayer, matrix.toWidth, matrix.toHeight)) {
        return false;
    }
    double lowest = 0, highest = 0;
    bool any = false;
    return ReadMatrix(tract, matrix.rows, matrix.columns, matrix.values, lowest, highest, any, true);
}

// The cells next to cell i, counted row by row; cells beyond the edge are dropped, so corners and
// borders have fewer. `width` must not be 0. In a 3 × 3 grid, cell 4 has all eight others as
// neighbours when square, and 1, 2, 3, 5, 7 and 8 when hexagonal.
std::vector<std::size_t> PictureSource::GridNeighbours(std::size_t width, std::size_t height, bool hexagonal,
                                                       std::size_t i) {
    std::vector<std::size_t> result;
    // Signed, so that the row above row 0 is -1 and fails the range test instead of wrapping to a
    // huge index.
    const long long w = static_cast<long long>(width);
    const long long h = static_cast<long long>(height);
    const long long r = static_cast<long long>(i / width);
    const long long c = static_cast<long long>(i % width);
    auto add = [&](long long rr, long long cc) {
        if (rr >= 0 && rr < h && cc >= 0 && cc < w && (rr != r || cc != c)) {
            result.push_back(static_cast<std::size_t>(rr * w + cc));
        }
    };
    if (!hexagonal) {
        for (long long dr = -1; dr <= 1; ++dr) {
            for (long long dc = -1; dc <= 1; ++dc) add(r + dr, c + dc);
        }
        return result;
    }
    // Odd rows stand half a unit right: their neighbours above and below are
    // the columns c and c+1, an even row's c-1 and c.
    const long long shift = r % 2 == 1 ? 0 : -1;
    add(r - 1, c + shift);
    add(r - 1, c + shift + 1);
    add(r, c - 1);
    add(r, c + 1);
    add(r + 1, c + shift);
    add(r + 1, c + shift + 1);
    return result;
}

// Gives each unit of the output layer the mean distance between its weight vector and those of its
// grid neighbours: high values mark borders between groups of similar units, low values their
// insides.
bool PictureSource::Map(NorvelPictures::UnitMap& map) {
    map = NorvelPictures::UnitMap();
    NetworkDriver driver(paradigm_);
    NetworkDriver::Ends ends;
    if (!driver.FindEnds(ends)) return Fail(driver.Error());
    const std::vector<IDX> tracts = driver.Children(Norvel::kTypeTract, ends.output);
    if (tracts.size() != 1) {
        return Fail("the map is the output layer " + Name(ends.output) + " with one tract into it, but it has " +
                    std::to_string(tracts.size()));
    }
    map.name = Name(ends.output);
    map.tractName = Name(tracts[0]);
    if (!Shape(ends.output, map.width, map.height)) return false;
    const std::size_t units = ends.outputNodes.size();
    if (map.width * map.height != units) {
        map.width = units;
        map.height = 1;
    }
    // Checked before the weights are read, so a map too large to draw does not cost a matrix
    // first.
    if (units > NorvelPictures::MapPicture::kMaxUnits) {
        return Fail("the map " + map.name + " has " + std::to_string(units) + " units; the picture draws at most " +
                    std::to_string(NorvelPictures::MapPicture::kMaxUnits));
    }
    // A grid that is hexagonal says so in its General "Topology".
    ULong topology = 0;
    const auto* general = paradigm_.GetParameterInfo(Norvel::kTypeGeneral, 0);
    for (std::size_t i = 0; general != nullptr && i < general->size(); ++i) {
        const ParInfo* p = (*general)[i];
        if (p != nullptr && p->IsParameter() && p->GetName() == "Topology") {
            topology = static_cast<ULong>(i);
            const ParInfo* value = paradigm_.GetParameter(topology, NetworkDriver::General());
            map.hexagonal = value != nullptr && value->GetLong() == 1;
        }
    }
    const IDX fromLayer = tracts[0].GetFromLayerIndex();
    const std::size_t columns = driver.Children(Norvel::kTypeNode, fromLayer).size();
    std::vector<double> weights;
    double lowest = 0, highest = 0;
    bool any = false;
    if (!ReadMatrix(tracts[0], units, columns, weights, lowest, highest, any, true)) return false;
    // The count of an inner cell; the mean below divides by the neighbours a unit really has.
    map.neighbours = map.hexagonal ? 6 : 8;
    map.distances.assign(units, kNaN);
    for (std::size_t i = 0; i < units; ++i) {
        const std::vector<std::size_t> next = GridNeighbours(map.width, map.height, map.hexagonal, i);
        // A map of a single unit has no neighbours; its distance stays NaN rather than becoming 0
        // / 0.
        if (next.empty()) continue;
        double sum = 0.0;
        for (std::size_t j : next) {
            double squares = 0.0;
            for (std::size_t k = 0; k < columns; ++k) {
                const double d = weights[i * columns + k] - weights[j * columns + k];
                squares += d * d;
            }
            // With weights (0, 0) and neighbours at (3, 4) and (0, 1), the distances 5 and 1 give
            // a mean of 3. A missing weight is NaN and makes the distance of every unit compared
            // with it NaN too.
            sum += std::sqrt(squares);
        }
        map.distances[i] = sum / static_cast<double>(next.size());
    }
    return true;
}

// Samples the network's outputs on a square raster that covers the patterns' inputs, then adds the
// patterns as points. The activations change while it runs, so once sampling has begun every way
// out passes through WriteActivations.
bool PictureSource::Regions(const std::vector<std::vector<double>>& inputs,
                            const std::vector<std::vector<double>>& targets, std::size_t resolution,
                            NorvelPictures::RegionMap& map) {
    map = NorvelPictures::RegionMap();
    NetworkDriver driver(paradigm_);
    NetworkDriver::Ends ends;
    if (!driver.FindEnds(ends)) return Fail(driver.Error());
    if (ends.inputNodes.size() != 2) {
        return Fail("the input layer " + Name(ends.input) + " has " + std::to_string(ends.inputNodes.size()) +
                    " nodes; the input plane needs exactly two");
    }
    if (resolution < 2) return Fail("the resolution must be at least 2");
    // At least 1, because it is a divisor below.
    const std::size_t outputCount = std::max<std::size_t>(ends.outputNodes.size(), 1);
    // Divides rather than multiplies, since resolution squared times the outputs could overflow.
    // If the limit left 100 points, a resolution of 10 would pass (100 / 10 = 10) and 11 would
    // fail (100 / 11 = 9).
    if (resolution > kMaxRegionValues / outputCount / resolution) {
        std::size_t fits = 1;
        while ((fits + 1) * (fits + 1) <= kMaxRegionValues / outputCount) ++fits;
        return Fail("the plane of " + std::to_string(ends.outputNodes.size()) + " outputs at a resolution of " +
                    std::to_string(resolution) + " would hold more than " + std::to_string(kMaxRegionValues) +
                    " values; the largest resolution that fits is " + std::to_string(fits));
    }
    double xLow = std::numeric_limits<double>::infinity(), xHigh = -xLow;
    double yLow = xLow, yHigh = -xLow;
    for (const std::vector<double>& p : inputs) {
        // Also what allows both coordinates to be read without a check when the points are added
        // at the end.
        if (p.size() != 2) return Fail("a pattern does not have two inputs");
        xLow = std::min(xLow, p[0]);
        xHigh = std::max(xHigh, p[0]);
        yLow = std::min(yLow, p[1]);
        yHigh = std::max(yHigh, p[1]);
    }
    if (inputs.empty()) {
        xLow = yLow = 0.0;
        xHigh = yHigh = 1.0;
    }
    // Adds a tenth of the span on each side, so that no pattern lies on the edge: 0 to 1 becomes
    // -0.1 to 1.1. A span of 0 would leave no plane to draw, so a lone value 4 becomes 2 to 6 and
    // a lone 0 becomes -0.5 to 0.5.
    auto widen = [](double& low, double& high) {
        const double span = high - low;
        const double margin = span > 0 ? span / 10 : (std::fabs(low) > 0 ? std::fabs(low) / 2 : 0.5);
        low -= margin;
        high += margin;
    };
    widen(xLow, xHigh);
    widen(yLow, yHigh);
    map.xLow = xLow;
    map.xHigh = xHigh;
    map.yLow = yLow;
    map.yHigh = yHigh;
    map.xName = "input 0 (" + Name(ends.inputNodes[0]) + " of " + Name(ends.input) + ")";
    map.yName = "input 1 (" + Name(ends.inputNodes[1]) + " of " + Name(ends.input) + ")";
    map.columns = resolution;
    map.rows = resolution;
    map.outputs = ends.outputNodes.size();
    map.values.reserve(resolution * resolution * map.outputs);

    // A tract from a layer that the forward pass reaches no earlier than its
    // to-layer (to itself, or backwards) reads that layer's activations of
    // the pass before. So that each point of the plane shows one pass from
    // the network as it was given, those activations are put back first.
    ULong act = 0;
    if (!Find(Norvel::kTypeNode, "Act", act)) return false;
    const std::vector<IDX> layers = driver.Children(Norvel::kTypeLayer, NetworkDriver::General());
    const std::vector<std::size_t> columns = Columns(layers);
    std::map<ULong, std::size_t> position;
    for (std::size_t i = 0; i < layers.size(); ++i) position[layers[i].GetIndex()] = i;
    std::vector<bool> recurrent(layers.size(), false);
    for (std::size_t i = 0; i < layers.size(); ++i) {
        for (const IDX& tract : driver.Children(Norvel::kTypeTract, layers[i])) {
            const auto f = position.find(tract.GetFromLayerIndex().GetIndex());
            // It is the from-layer that is marked, as its old activations are what gets read. With
            // a tract from column 2 back to column 1, 2 >= 1 marks the layer in column 2; a layer
            // feeding itself is marked by the equality.
            if (f != position.end() && columns[f->second] >= columns[i]) recurrent[f->second] = true;
        }
    }
    std::vector<std::pair<IDX, double>> kept;
    for (std::size_t i = 0; i < layers.size(); ++i) {
        if (!recurrent[i]) continue;
        for (const IDX& node : driver.Children(Norvel::kTypeNode, layers[i])) {
            const ParInfo* a = paradigm_.GetParameter(act, node);
            if (a != nullptr) kept.emplace_back(node, a->GetContinuous());
        }
    }

    // And when the plane is drawn, every activation is put back: a picture
    // leaves the network as it was.
    std::vector<double> before;
    if (!driver.ReadActivations(before)) return Fail(driver.Error());
    std::vector<double> sample(2);
    std::vector<double> outputs;
    ParInfo holder;
    bool sampled = true;
    for (std::size_t r = 0; r < resolution && sampled; ++r) {
        for (std::size_t c = 0; c < resolution; ++c) {
            // Done for every point, since the pass for the previous point has left its own
            // activations in these layers.
            for (const auto& k : kept) {
                holder.SetContinuous(k.second);
                paradigm_.SetParameter(act, k.first, &holder);
            }
            sample[0] = map.SampleX(c);
            sample[1] = map.SampleY(r);
            if (!driver.PresentPattern(ends, sample, nullptr) || !driver.Upsweep() || !driver.ReadOutputs(ends, outputs)) {
                sampled = false;
                break;
            }
            // Appended row by row and, within a row, column by column, with the outputs of one
            // point side by side.
            map.values.insert(map.values.end(), outputs.begin(), outputs.end());
        }
    }
    // Copied before the activations are written back, because that call uses the same driver and
    // could replace its message.
    const std::string failure = sampled ? std::string() : driver.Error();
    // Runs after a failed pass too. If putting the activations back fails, that error is the one
    // reported, as the network is then no longer as it was given.
    if (!driver.WriteActivations(before)) return Fail(driver.Error());
    if (!sampled) return Fail(failure);
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        NorvelPictures::RegionMap::Point point;
        point.x = inputs[i][0];
        point.y = inputs[i][1];
        // There may be fewer targets than inputs, or none; the remaining points are then kept
        // without targets.
        if (i < targets.size()) point.targets = targets[i];
        map.points.push_back(std::move(point));
    }
    return true;
}

}  // namespace NorvelHost
