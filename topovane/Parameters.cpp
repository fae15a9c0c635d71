/*
 * Reads and writes the network's values by object and entry number, and copies a layer's node
 * values out to and in from pattern rows. Reads and writes both choose by object type first and
 * then by number, with the network-wide entries in functions of their own. A read answers through
 * one shared descriptor that the next read clears, so its value must be taken before then. A write
 * answers with a bool, and a refused one leaves the stored value as it was.
 */
#include <cmath>
#include <cstdint>

#include "TopovaneParadigm.h"

namespace Norvel {

// The shared return descriptor, cleared and marked as a result.
ParInfo* TopovaneParadigm::ResultDescriptor() {
    ParInfo* d = GetParRetVal();
    d->Init();
    d->SetAspect(ParInfo::kAspectResult, true);
    return d;
}

ParInfo* TopovaneParadigm::GetParameter(ULong number, IDX object) {
    switch (object.GetType()) {
        case kTypeNode: {
            const MapLayer* layer = LayerOfNode(object);
            if (layer == nullptr) return nullptr;
            // The descriptor is cleared once the node is found but before the number is looked at.
            // An unknown number therefore returns null with the descriptor already cleared, while
            // a missing node leaves its earlier contents alone.
            ParInfo* d = ResultDescriptor();
            // The index is not compared with the vector sizes here, so the reads below rely on
            // LayerOfNode giving a layer only for a node it has.
            const ULong k = object.GetIndex();
            switch (number) {
                case kAct: d->SetContinuous(layer->act[k]); return d;
                case kDistance: d->SetContinuous(layer->distance[k]); return d;
                default: return nullptr;
            }
        }
        case kTypeGeneral:
            return GeneralParameter(number);
        case kTypeConnection: {
            const MapLayer* map = LayerOfConnection(object);
            if (map == nullptr) return nullptr;
            ParInfo* d = ResultDescriptor();
            if (number != kWeight) return nullptr;
            const std::size_t cols = layers[map->source].Nodes();
            // The receiving node picks the row and the sending node the column. With a source of 4
            // nodes, the weight from node 1 to node 2 is at 2 × 4 + 1 = 9.
            d->SetContinuous(map->codebook[object.GetToNodeIndex() * cols + object.GetFromNodeIndex()]);
            return d;
        }
        case kTypeLayer: {
            // InUse also compares the index with the number of slots, so this test must come
            // before layers is indexed.
            if (!InUse(object.GetIndex())) return nullptr;
            ParInfo* d = ResultDescriptor();
            const MapLayer& layer = layers[object.GetIndex()];
            switch (number) {
                case kWidth: d->SetLong(layer.width); return d;
                case kHeight: d->SetLong(layer.height); return d;
                default: return nullptr;
            }
        }
        default:
            // Other objects have no values; one that exists clears the
            // descriptor all the same.
            if (ExistsObject(object)) ResultDescriptor();
            return nullptr;
    }
}

ParInfo* TopovaneParadigm::GeneralParameter(ULong number) {
    // Numbers 0 to 8 belong to methods and fall to the default with other unknown ones: null comes
    // back, but the descriptor has been cleared.
    ParInfo* d = ResultDescriptor();
    switch (number) {
        case kRate: d->SetContinuous(rate); return d;
        case kRateEnd: d->SetContinuous(rateEnd); return d;
        case kRadius: d->SetContinuous(radius); return d;
        case kRadiusEnd: d->SetContinuous(radiusEnd); return d;
        case kSteps: d->SetLong(steps); return d;
        case kStep: d->SetLong(step); return d;
        case kTopology: d->SetLong(topology); return d;
        case kInitWts: d->SetContinuous(initWeights); return d;
        case kTSE: d->SetContinuous(tse); return d;
        case kTopoError: d->SetContinuous(topoError); return d;
        default: return nullptr;
    }
}

bool TopovaneParadigm::SetParameter(ULong number, IDX object, ParInfo* value) {
    // Every caller passes a descriptor; a null one stores nothing.
    if (value == nullptr) return false;
    const ParInfo& v = *value;
    switch (object.GetType()) {
        case kTypeNode: {
            MapLayer* layer = LayerOfNode(object);
            if (layer == nullptr) return false;
            const ULong k = object.GetIndex();
            switch (number) {
                case kAct: layer->act[k] = v.GetContinuous(); return true;
                case kDistance:
                    layer->distance[k] = v.GetContinuous();
                    // A stored winner may no longer be the least: if unit 5 won with 0.2 and unit
                    // 3 is now given 0.1, unit 3 has to be found. Writing an "Act" value needs no
                    // such reset, since the winner rests on distances alone.
                    layer->winnerKnown = false;
                    return true;
                default: return false;
            }
        }
        case kTypeGeneral:
            return SetGeneralParameter(number, v);
        case kTypeConnection: {
            MapLayer* map = LayerOfConnection(object);
            if (map == nullptr || number != kWeight) return false;
            const std::size_t cols = layers[map->source].Nodes();
            map->codebook[object.GetToNodeIndex() * cols + object.GetFromNodeIndex()] = v.GetContinuous();
            return true;
        }
        case kTypeLayer: {
            // The shape is the grid's; "Resize Layer" changes it. Writing the
            // value it has succeeds, as a document's load does.
            if (!InUse(object.GetIndex())) return false;
            const MapLayer& layer = layers[object.GetIndex()];
            switch (number) {
                case kWidth: return v.GetLong() == layer.width;
                case kHeight: return v.GetLong() == layer.height;
                default: return false;
            }
        }
        default:
            return false;
    }
}

// The schedule's values must be numbers a step can compute with; the
// results are stored as given, so that a document brings them back.
bool TopovaneParadigm::SetGeneralParameter(ULong number, const ParInfo& v) {
    switch (number) {
        case kRate:
        case kRateEnd:
        case kInitWts: {
            // The nested conditional below yields the member itself, so one assignment serves all
            // three entries. Negative values pass; infinities and NaN do not.
            const double x = v.GetContinuous();
            if (!std::isfinite(x)) return false;
            (number == kRate ? rate : number == kRateEnd ? rateEnd : initWeights) = x;
            return true;
        }
        case kRadius:
        case kRadiusEnd: {
            const double x = v.GetContinuous();
            // NaN compares false with everything, so x < 0.0 alone would let it through. A radius
            // of zero is accepted.
            if (!std::isfinite(x) || x < 0.0) return false;
            (number == kRadius ? radius : radiusEnd) = x;
            return true;
        }
        case kSteps:
        case kStep: {
            const Long x = v.GetLong();
            // The two counts are not checked against each other, so they can be written in either
            // order. ScheduleFraction copes with the results: step 12000 of 10000 gives 1, and
            // zero steps gives 0.
            if (x < 0) return false;
            (number == kSteps ? steps : step) = x;
            return true;
        }
        case kTopology: {
            const Long x = v.GetLong();
            // CellPosition lays out anything but kHexagonal as rectangular, so another number
            // stored here would pass unnoticed.
            if (x != kRectangular && x != kHexagonal) return false;
            topology = x;
            return true;
        }
        case kTSE: tse = v.GetContinuous(); return true;
        case kTopoError: topoError = v.GetContinuous(); return true;
        default: return false;
    }
}

// Row r, column j of a pattern is node width × r + j of the layer; values
// outside the layer are ignored, nodes the pattern does not reach keep their
// values.
void TopovaneParadigm::GetPattern(IDX& layer, PatternSet& pattern) {
    // Clearing comes first, so a slot not in use yields an empty pattern instead of the caller's
    // old rows.
    pattern.clear();
    const ULong L = layer.GetIndex();
    if (!InUse(L)) return;
    const MapLayer& source = layers[L];
    const std::size_t w = static_cast<std::size_t>(source.width);
    try {
        for (Long r = 0; r < source.height; ++r) {
            // This relies on act holding width × height values. At width 3, row 2 copies the
            // values at 6, 7 and 8.
            const auto begin = source.act.begin() + static_cast<std::ptrdiff_t>(w * static_cast<std::size_t>(r));
            pattern.emplace_back(begin, begin + static_cast<std::ptrdiff_t>(w));
        }
    } catch (...) {
        // Out of memory: no rows rather than some.
        pattern.clear();
    }
}

void TopovaneParadigm::SetPattern(IDX& layer, PatternSet& pattern) {
    const ULong L = layer.GetIndex();
    if (!InUse(L)) return;
    MapLayer& target = layers[L];
    const std::size_t w = static_cast<std::size_t>(target.width);
    const std::size_t h = static_cast<std::size_t>(target.height);
    // Both the row and the column count are cut to the layer, which keeps the writes inside act.
    // For a layer 3 wide and 2 high, a pattern of three rows of five values fills the six nodes
    // from the first three values of its first two rows; a row of one value sets column 0 only.
    for (std::size_t r = 0; r < pattern.size() && r < h; ++r) {
        const std::vector<double>& row = pattern[r];
        const std::size_t count = row.size() < w ? row.size() : w;
        double* to = target.act.data() + w * r;
        for (std::size_t j = 0; j < count; ++j) to[j] = row[j];
    }
}

}  // namespace Norvel
