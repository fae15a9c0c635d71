/*
 * Checks, once loading is over, that what the document declared is in the network, and words the
 * messages for what is not. Compare goes through the layer records, then the tract records, and
 * stops at the first mismatch with the text in `problem` and the place in `line`. StopContext
 * answers a narrower question: which layer or tract was being read when the load broke off, and
 * whether the network has it. Both rely on the records made while the tags were read, and both
 * have nothing to say in a lenient load.
 */
#include "LoadCheck.h"

#include <algorithm>

#include "NumberText.h"
#include "ObjectNames.h"
#include "norvel/IDX.h"

// The comparison of the loaded network with the document that the watcher
// recorded, and what the messages say of what did not come back.
namespace NorvelHost {

using Norvel::IDX;
using Norvel::ULong;

// Gives 0 both for a layer without a record and for one whose Nodes list has not started; a caller
// that must tell these apart uses FindLayer.
std::uint64_t LoadCheck::NodesOf(ULong layer) const {
    const LayerRecord* record = FindLayer(layer);
    return record != nullptr ? record->nodes : 0;
}

// Finds the latest record of that number. The pointer goes into layers_, so adding another layer
// record may invalidate it.
const LoadCheck::LayerRecord* LoadCheck::FindLayer(ULong index) const {
    const auto at = layerAt_.find(index);
    return at != layerAt_.end() ? &layers_[at->second] : nullptr;
}

std::string LoadCheck::LayerName(ULong index) const { return ObjectNames::Default(paradigm_, ObjectNames::Layer(index)); }

std::string LoadCheck::TractName(ULong to, ULong from) const {
    return ObjectNames::Default(paradigm_, ObjectNames::Tract(to, from));
}

IDX LoadCheck::WeightIndex(const TractRecord& tract, std::uint64_t toNode, std::uint64_t fromNode) {
    IDX weight(Norvel::kTypeConnection, 0, ObjectNames::Tract(tract.to, tract.from));
    weight.SetToNodeIndex(static_cast<ULong>(toNode));
    weight.SetFromNodeIndex(static_cast<ULong>(fromNode));
    return weight;
}

std::string LoadCheck::LayerMissing(const LayerRecord& layer) const {
    // A negative value is the -1 of a size that no Par line gave, since CheckPar does not store
    // negative ones.
    if (layer.width < 0 || layer.height < 0) {
        return LayerName(layer.index) + " did not come back: the document gives it no Width and Height, which the "
                                        "paradigm needs to insert it";
    }
    // The module refuses "Insert Layer" for a layer the network cannot hold.
    return LayerName(layer.index) + " did not come back: the paradigm refused to insert a layer of Width " +
           NumberText::FormatReal(layer.width, 10) + " and Height " + NumberText::FormatReal(layer.height, 10) +
           " in slot " + std::to_string(layer.index) + ": the network would pass the paradigm's storage bound";
}

std::string LoadCheck::TractMissing(const TractRecord& tract) const {
    std::string text = TractName(tract.to, tract.from) + " did not come back: the paradigm refused to insert it";
    const std::uint64_t to = NodesOf(tract.to);
    const std::uint64_t from = NodesOf(tract.from);
    // Without both counts there is no product to blame, so the message ends with the refusal.
    if (to == 0 || from == 0) return text;
    // The module refuses "Insert Tract" for a tract the network cannot hold.
    return text + ": with its " + std::to_string(to) + " x " + std::to_string(from) +
           " weights the network would pass the paradigm's storage bound";
}

std::string LoadCheck::StopContext(std::uint64_t byte, std::uint64_t& line) {
    if (lenient_) return "";
    const LayerRecord* layer = nullptr;
    for (const LayerRecord& l : layers_) {
        // Records stand in document order, so the last match is the nearest one before the stop.
        // With a record at byte 100, a stop at 101 passes it over and a stop at 102 takes it.
        if (l.byte + 1 < byte) layer = &l;
    }
    const TractRecord* tract = nullptr;
    for (const TractRecord& t : tracts_) {
        if (t.byte + 1 < byte) tract = &t;
    }
    // The later of the two is where reading was. If the network already has that object, there is
    // nothing to add and `line` stays untouched.
    if (tract != nullptr && (layer == nullptr || tract->byte > layer->byte)) {
        IDX object = ObjectNames::Tract(tract->to, tract->from);
        if (paradigm_.ExistsObject(object)) return "";
        line = tract->line;
        return TractMissing(*tract);
    }
    if (layer != nullptr) {
        IDX object = ObjectNames::Layer(layer->index);
        if (paradigm_.ExistsObject(object)) return "";
        line = layer->line;
        return LayerMissing(*layer);
    }
    return "";
}

bool LoadCheck::Compare(std::string& problem, std::uint64_t& line) {
    if (lenient_) return true;
    const IDX general(Norvel::kTypeGeneral, 0);
    for (const LayerRecord& layer : layers_) {
        // An empty slot, as a document ends its layers with one: no nodes, no list.
        if ((layer.width == 0 || layer.height == 0) && layer.rowsLine == 0) continue;
        IDX object = ObjectNames::Layer(layer.index);
        // Set before the checks so that each failure has a line; a gap in the rows moves it on to
        // the list. It changes on success too.
        line = layer.line;
        if (!paradigm_.ExistsObject(object)) {
            problem = LayerMissing(layer);
            return false;
        }
        // Without a list the record has no node count to compare with.
        if (layer.rowsLine == 0) {
            problem = LayerName(layer.index) + " has no Nodes list";
            return false;
        }
        std::uint64_t nodes = 0;
        IDX parent = object;
        // Counts the nodes by walking them, so that the network's own number meets the Width x
        // Height of the document.
        for (IDX n = paradigm_.GetFirstObject(Norvel::kTypeNode, parent); !paradigm_.IsEndObject(n);
             paradigm_.NextObject(n)) {
            ++nodes;
        }
        if (nodes != layer.nodes) {
            problem = LayerName(layer.index) + " has Width " + NumberText::FormatReal(layer.width, 10) +
                      " and Height " + NumberText::FormatReal(layer.height, 10) + ", but the network's layer has " +
                      std::to_string(nodes) + " nodes";
            return false;
        }
        // A result below the node count is the first node without a row; otherwise the rows cover
        // the layer.
        const std::uint64_t missing = layer.covered.FirstGap(layer.nodes);
        if (missing < layer.nodes) {
            line = layer.rowsLine;
            problem = "the Nodes list of " + LayerName(layer.index) + " has " + std::to_string(layer.rows) +
                      " rows for the " + std::to_string(layer.nodes) + " nodes of Width " +
                      NumberText::FormatReal(layer.width, 10) + " and Height " +
                      NumberText::FormatReal(layer.height, 10) + ": node " +
                      std::to_string(missing) + " has none";
            return false;
        }
    }
    for (const TractRecord& tract : tracts_) {
        IDX object = ObjectNames::Tract(tract.to, tract.from);
        line = tract.line;
        if (!paradigm_.ExistsObject(object)) {
            problem = TractMissing(tract);
            return false;
        }
        const std::uint64_t to = NodesOf(tract.to);
        const std::uint64_t from = NodesOf(tract.from);
        // A tract between layers that have nodes needs a row for every pair;
        // one that a layer without nodes ends needs none, and is written so.
        const std::uint64_t pairs = tract.countable ? tract.toNodes * tract.fromNodes : 0;
        const std::uint64_t k = tract.covered.FirstGap(pairs);
        // An unsized tract had no Connections list that was taken up, so its pair count is 0 and
        // the gap test alone would let it through. That matters only when both layers have nodes.
        if ((!tract.sized && to > 0 && from > 0) || k < pairs) {
            // Pairs are numbered by ToNode times the from count, plus the from node: with 3 from
            // nodes, gap 7 is ToNode 2 and from node 1. The minimum of 1 keeps the division
            // defined when `from` is 0.
            const std::uint64_t f = std::max<std::uint64_t>(from, 1);
            problem = TractName(tract.to, tract.from) + " has rows for " + std::to_string(tract.rows) + " of its " +
                      std::to_string(to) + " x " + std::to_string(from) + " weights: " +
                      ObjectNames::Default(paradigm_, WeightIndex(tract, k / f, k % f)) + " has none";
            return false;
        }
    }
    return true;
}

}  // namespace NorvelHost
