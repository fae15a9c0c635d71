#include <algorithm>
#include <limits>
#include <new>
#include <utility>

#include "TopovaneParadigm.h"

namespace Norvel {

namespace {

std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b) noexcept {
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

std::uint64_t SaturatingMul(std::uint64_t a, std::uint64_t b) noexcept {
    if (a != 0 && b > std::numeric_limits<std::uint64_t>::max() / a) return std::numeric_limits<std::uint64_t>::max();
    return a * b;
}

bool SideInRange(Long side) noexcept { return side >= 1 && side <= TopovaneParadigm::kMaxSide; }

// A layer's arrays for n nodes on a grid `width` wide and `height` high, all
// values 0.0. May throw std::bad_alloc.
void ShapeLayer(MapLayer& layer, Long width, Long height) {
    const auto n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::vector<double> act(n, 0.0);
    std::vector<double> distance(n, 0.0);
    std::vector<double> factors(2 * static_cast<std::size_t>(width) + static_cast<std::size_t>(height), 0.0);
    layer.act.swap(act);
    layer.distance.swap(distance);
    layer.factors.swap(factors);
    layer.width = width;
    layer.height = height;
}

}  // namespace

std::uint64_t TopovaneParadigm::NetworkBytes(std::uint64_t slots, std::uint64_t nodes, std::uint64_t weights) noexcept {
    // Per slot its record; per node "Act", "Distance" and, generously, three
    // of the neighbourhood's factors (a layer has 2 × width + height of them,
    // at most three per node); per codebook value a double.
    std::uint64_t bytes = SaturatingMul(slots, sizeof(MapLayer));
    bytes = SaturatingAdd(bytes, SaturatingMul(nodes, 5 * sizeof(double)));
    return SaturatingAdd(bytes, SaturatingMul(weights, sizeof(double)));
}

std::uint64_t TopovaneParadigm::NodeTotal() const noexcept {
    std::uint64_t total = 0;
    for (const MapLayer& layer : layers) total += layer.act.size();
    return total;
}

std::uint64_t TopovaneParadigm::WeightTotal() const noexcept {
    std::uint64_t total = 0;
    for (const MapLayer& layer : layers) total += layer.codebook.size();
    return total;
}

bool TopovaneParadigm::MethodSize(ULong method, Long& width, Long& height) {
    const ParList* list = GetParameterInfo(kTypeGeneral, 0);
    if (list == nullptr || method >= list->size() || (*list)[method] == nullptr) return false;
    const ParInfo* w = (*list)[method]->GetArgument(0);
    const ParInfo* h = (*list)[method]->GetArgument(1);
    if (w == nullptr || h == nullptr) return false;
    width = w->GetLong();
    height = h->GetLong();
    return SideInRange(width) && SideInRange(height);
}

bool TopovaneParadigm::Edit(ULong method) {
    // A copy: methods change the active object.
    const IDX active = GetActiveObject();
    switch (method) {
        case kInsertLayer: return InsertLayerMethod();
        case kResizeLayer: return ResizeLayerMethod();
        case kInsertTract: InsertTractMethod(active); return true;
        case kDeleteTract: DeleteTractMethod(active); return true;
        case kDeleteLayer: DeleteLayerMethod(active); return true;
        case kResetAll: ResetAll(); return true;
        default: return false;
    }
}

// The new layer goes into the active layer's slot when that slot is empty or
// does not exist yet, so that a document with gaps between its layers comes
// back with every layer in its slot; otherwise into the lowest empty slot,
// or a new one.
bool TopovaneParadigm::InsertLayerMethod() {
    Long width = 0, height = 0;
    if (!MethodSize(kInsertLayer, width, height)) return false;
    const ULong S = Slots();
    const IDX& active = GetActiveObject();
    ULong k = S;
    if (active.GetType() == kTypeLayer && !InUse(active.GetIndex())) {
        k = active.GetIndex();
    } else {
        for (ULong i = 0; i < S; ++i) {
            if (!layers[i].InUse()) {
                k = i;
                break;
            }
        }
    }
    if (k == kNoSlot) return false;
    const std::uint64_t slots = std::max<std::uint64_t>(S, static_cast<std::uint64_t>(k) + 1);
    const std::uint64_t n = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    if (!WithinBound(slots, NodeTotal() + n, WeightTotal())) return false;
    MapLayer made;
    IDX index;
    try {
        ShapeLayer(made, width, height);
        index = IDX(kTypeLayer, k, IDX(kTypeGeneral, 0));
        if (slots > S) layers.reserve(static_cast<std::size_t>(slots));
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Nothing below allocates.
    if (slots > S) layers.resize(static_cast<std::size_t>(slots));
    layers[k] = std::move(made);
    SetActiveObject(index);
    return true;
}

// A map layer keeps the weight vector of every unit whose grid position it
// keeps, and draws vectors for the units it gains; a layer that feeds a map
// keeps the codebook's column of every node number it keeps, and draws the
// columns it gains. The layer's own values start again at 0.0.
bool TopovaneParadigm::ResizeLayerMethod() {
    const IDX& active = GetActiveObject();
    if (active.GetType() != kTypeLayer || !InUse(active.GetIndex())) return false;
    Long width = 0, height = 0;
    if (!MethodSize(kResizeLayer, width, height)) return false;
    const ULong L = active.GetIndex();
    const ULong S = Slots();
    MapLayer& layer = layers[L];
    const std::uint64_t oldNodes = layer.Nodes();
    const std::uint64_t n = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);

    // The storage afterwards: L's nodes, its codebook's rows, and the columns
    // of every codebook fed by L.
    std::uint64_t weights = WeightTotal();
    if (layer.HasTract()) weights = weights - layer.codebook.size() + n * layers[layer.source].Nodes();
    for (ULong t = 0; t < S; ++t) {
        if (HasTract(t, L)) weights = weights - layers[t].codebook.size() + layers[t].Nodes() * n;
    }
    if (!WithinBound(S, NodeTotal() - oldNodes + n, weights)) return false;

    // Everything the resize needs, obtained before anything changes.
    MapLayer shaped;
    std::vector<std::pair<ULong, std::vector<double>>> fed;
    try {
        ShapeLayer(shaped, width, height);
        if (layer.HasTract()) {
            shaped.codebook.assign(static_cast<std::size_t>(n * layers[layer.source].Nodes()), 0.0);
        }
        for (ULong t = 0; t < S; ++t) {
            if (!HasTract(t, L)) continue;
            fed.emplace_back(t, std::vector<double>(static_cast<std::size_t>(layers[t].Nodes() * n), 0.0));
        }
    } catch (const std::bad_alloc&) {
        return false;
    }

    // The codebook into L, by grid position; new units drawn in node order.
    if (layer.HasTract()) {
        const std::size_t cols = layers[layer.source].Nodes();
        for (std::size_t i = 0; i < n; ++i) {
            const Long r = static_cast<Long>(i / static_cast<std::size_t>(width));
            const Long c = static_cast<Long>(i % static_cast<std::size_t>(width));
            double* row = shaped.codebook.data() + i * cols;
            if (r < layer.height && c < layer.width) {
                const double* old = layer.codebook.data() + (static_cast<std::size_t>(r) * layer.width + c) * cols;
                std::copy(old, old + cols, row);
            } else {
                for (std::size_t j = 0; j < cols; ++j) row[j] = RandomValue();
            }
        }
        shaped.source = layer.source;
    }
    // The codebooks fed by L, by node number; new columns drawn row by row.
    for (auto& [t, values] : fed) {
        MapLayer& map = layers[t];
        const std::size_t rows = map.Nodes();
        const std::size_t oldCols = static_cast<std::size_t>(oldNodes);
        const std::size_t cols = static_cast<std::size_t>(n);
        for (std::size_t i = 0; i < rows; ++i) {
            for (std::size_t j = 0; j < cols; ++j) {
                values[i * cols + j] = j < oldCols ? map.codebook[i * oldCols + j] : RandomValue();
            }
        }
        map.codebook.swap(values);
    }
    // A map fed by itself cannot exist: the loop above never touched L.
    layer = std::move(shaped);
    return true;
}

bool TopovaneParadigm::TractSlots(const IDX& tract, ULong& to, ULong& from) const noexcept {
    if (tract.GetType() != kTypeTract) return false;
    const IDX& toLayer = tract.GetToLayerIndex();
    const IDX& fromLayer = tract.GetFromLayerIndex();
    to = toLayer.GetIndex();
    from = fromLayer.GetIndex();
    return to < Slots() && from < Slots();
}

// A layer has at most one tract into it, from another layer in use: a map's
// codebook. A tract that cannot be made clears the active object.
void TopovaneParadigm::InsertTractMethod(const IDX& active) {
    ULong to = 0, from = 0;
    if (!TractSlots(active, to, from) || to == from || !InUse(to) || !InUse(from) || layers[to].HasTract()) {
        SetActiveObject(IDX());
        return;
    }
    const std::uint64_t values = static_cast<std::uint64_t>(layers[to].Nodes()) * layers[from].Nodes();
    std::vector<double> codebook;
    if (!WithinBound(Slots(), NodeTotal(), WeightTotal() + values)) {
        SetActiveObject(IDX());
        return;
    }
    try {
        codebook.assign(static_cast<std::size_t>(values), 0.0);
    } catch (const std::bad_alloc&) {
        SetActiveObject(IDX());
        return;
    }
    MapLayer& map = layers[to];
    map.codebook.swap(codebook);
    map.source = from;
    DrawCodebook(map);
}

void TopovaneParadigm::DeleteTractMethod(const IDX& active) {
    ULong to = 0, from = 0;
    if (!TractSlots(active, to, from) || !HasTract(to, from)) {
        SetActiveObject(IDX());
        return;
    }
    std::vector<double>().swap(layers[to].codebook);
    layers[to].source = MapLayer::kNoSource;
}

// The layer and every tract into or out of it go; the slot stays, empty.
void TopovaneParadigm::DeleteLayerMethod(const IDX& active) {
    if (active.GetType() != kTypeLayer || !InUse(active.GetIndex())) {
        SetActiveObject(IDX());
        return;
    }
    const ULong L = active.GetIndex();
    for (MapLayer& other : layers) {
        if (other.source == L) {
            std::vector<double>().swap(other.codebook);
            other.source = MapLayer::kNoSource;
        }
    }
    layers[L] = MapLayer();
}

// Row by row, value by value.
void TopovaneParadigm::DrawCodebook(MapLayer& map) noexcept {
    for (double& w : map.codebook) w = RandomValue();
}

// Every codebook anew, in slot order; the maps' results and the schedule
// start again.
void TopovaneParadigm::ResetAll() {
    for (MapLayer& layer : layers) {
        if (!layer.HasTract()) continue;
        DrawCodebook(layer);
        std::fill(layer.act.begin(), layer.act.end(), 0.0);
        std::fill(layer.distance.begin(), layer.distance.end(), 0.0);
        layer.winnerKnown = false;
    }
    step = 0;
    tse = 0.0;
    topoError = 0.0;
}

}  // namespace Norvel
