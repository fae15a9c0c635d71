#include <algorithm>
#include <cassert>
#include <limits>
#include <new>
#include <utility>

#include "RetrovaneParadigm.h"
#include "Tract.h"
#include "TractStore.h"

namespace Norvel {

namespace {

std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b) noexcept {
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

std::uint64_t SaturatingMul(std::uint64_t a, std::uint64_t b) noexcept {
    if (a != 0 && b > std::numeric_limits<std::uint64_t>::max() / a) return std::numeric_limits<std::uint64_t>::max();
    return a * b;
}

// Node arrays follow the node count; a shrink gives its memory back where it
// can, since the storage bound counts sizes.
template <typename Vector>
void ResizeNodes(Vector& values, std::size_t n) noexcept {
    if (n == 0) {
        Vector().swap(values);
        return;
    }
    values.resize(n);  // within the capacity reserved beforehand
    if (values.capacity() > n) {
        try {
            values.shrink_to_fit();
        } catch (...) {
            // Keeping the larger block is harmless.
        }
    }
}

// The node count of a width × height layer; false when a side is negative
// or the count does not fit a long.
bool CountNodes(Long width, Long height, std::uint64_t& n) noexcept {
    if (width < 0 || height < 0) return false;
    n = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    return n <= static_cast<std::uint64_t>(std::numeric_limits<Long>::max());
}

}  // namespace

// What a layer resize needs, obtained before anything changes: the record of
// a new slot, and a fresh block for every tract that touches the layer and
// will hold values.
struct RetrovaneParadigm::ResizePlan {
    struct Block {
        ULong toLayer;
        ULong fromLayer;
        Tract tract;
    };
    NetLayer newLayer;
    std::vector<Block> blocks;
};

std::uint64_t RetrovaneParadigm::NetworkBytes(std::uint64_t slots, std::uint64_t nodes, std::uint64_t tracts,
                                              std::uint64_t tractValues) noexcept {
    // Per slot: its record, its layerOrder entry, its list of the tracts
    // into it and a step of the sweeps. Per tract: its entry in that list
    // and a step of each sweep. Per node: five doubles and, generously, one
    // byte for its two flags. Per value of a tract's block: a double.
    const std::uint64_t step = Sweeps::StepBytes();
    const std::uint64_t perSlot = sizeof(NetLayer) + sizeof(Long) + sizeof(TractStore::Incoming) + step;
    const std::uint64_t perTract = sizeof(TractStore::Entry) + 2 * step;
    const std::uint64_t perNode = 5 * sizeof(double) + 1;
    std::uint64_t bytes = SaturatingMul(slots, perSlot);
    bytes = SaturatingAdd(bytes, SaturatingMul(tracts, perTract));
    bytes = SaturatingAdd(bytes, SaturatingMul(nodes, perNode));
    return SaturatingAdd(bytes, SaturatingMul(tractValues, sizeof(double)));
}

std::uint64_t RetrovaneParadigm::NodeTotal() const noexcept {
    std::uint64_t total = 0;
    for (const NetLayer& layer : layers) total += layer.activations.size();
    return total;
}

bool RetrovaneParadigm::MethodSize(ULong method, Long& width, Long& height) {
    const ParList* list = GetParameterInfo(kTypeGeneral, 0);
    if (list == nullptr || method >= list->size() || (*list)[method] == nullptr) return false;
    const ParInfo* w = (*list)[method]->GetArgument(0);
    const ParInfo* h = (*list)[method]->GetArgument(1);
    if (w == nullptr || h == nullptr) return false;
    width = w->GetLong();
    height = h->GetLong();
    return true;
}

// Every method but the learning ones. An edit may move any array: the
// engine makes its waiting changes first and resolves its steps again.
bool RetrovaneParadigm::Edit(ULong method) {
    sweeps.Invalidate(layers);
    // A copy: `object` may be the active object itself, which methods change.
    const IDX active = GetActiveObject();
    const ULong S = Slots();
    const bool isLayer = active.GetType() == kTypeLayer && active.GetIndex() < S;
    const bool isTract = active.GetType() == kTypeTract;
    switch (method) {
        case kInsertLayer:
            return InsertLayerMethod();
        case kResizeLayer: {
            Long width = 0, height = 0;
            if (!isLayer || !MethodSize(method, width, height)) return false;
            // A layer emptied loses the tracts into it, by which the layer
            // order went: it is worked out again. So is the order when an
            // empty slot is filled: the sweeps were planned without steps
            // for an input that had no nodes. Every other resize keeps the
            // tracts and the nodes' existence, and the order with them.
            const ULong L = active.GetIndex();
            const bool endsTracts = (width == 0 || height == 0) && sweeps.NextFrom(L, 0) < S;
            const bool wasEmpty = Nodes(L) == 0;
            if (!ResizeLayer(L, width, height)) return false;
            if (endsTracts || (wasEmpty && Nodes(L) != 0)) InvalidateLayerOrder();
            return true;
        }
        case kResetLayerNodes:
            if (!isLayer) return false;
            ResetLayerNodes(active.GetIndex(), false);
            return true;
        case kResetTractConn: {
            if (!isTract) return false;
            const ULong from = FromSlot(active);
            const ULong to = ToSlot(active);
            if (from < S && to < S && HasTract(to, from)) ResetTract(to, from);
            return true;
        }
        case kInsertTract: InsertTractMethod(active); return true;
        case kDeleteTract: DeleteTractMethod(active); return true;
        case kDeleteLayer: DeleteLayerMethod(active); return true;
        case kResetAll: ResetAll(); return true;
        default: return false;
    }
}

bool RetrovaneParadigm::InsertLayerMethod() {
    Long width = 0, height = 0;
    if (!MethodSize(kInsertLayer, width, height)) return false;
    // The index made active is built first: once the layer is in, nothing
    // may fail.
    IDX made;
    try {
        made = IDX(kTypeLayer, 0, IDX(kTypeGeneral, 0));
    } catch (const std::bad_alloc&) {
        return false;
    }
    const ULong k = InsertLayer(width, height);
    if (k == kNoSlot) return false;
    made.SetIndex(k);
    SetActiveObject(made);
    InvalidateLayerOrder();
    return true;
}

// The slots of the active object for "Insert Tract" and "Delete Tract",
// which invalidate the order once it is a tract. False, with the active
// object cleared, for an object that is no tract or names a slot that does
// not exist.
bool RetrovaneParadigm::ActiveTractSlots(const IDX& active, ULong& to, ULong& from) {
    if (active.GetType() != kTypeTract) {
        SetActiveObject(IDX());
        return false;
    }
    InvalidateLayerOrder();
    const ULong S = Slots();
    from = FromSlot(active);
    to = ToSlot(active);
    if (from >= S || to >= S) {
        SetActiveObject(IDX());
        return false;
    }
    return true;
}

// A tract that cannot be made clears the active object.
void RetrovaneParadigm::InsertTractMethod(const IDX& active) {
    ULong to = 0, from = 0;
    if (!ActiveTractSlots(active, to, from)) return;
    if (HasTract(to, from) || !InsertTract(to, from)) SetActiveObject(IDX());
}

void RetrovaneParadigm::DeleteTractMethod(const IDX& active) {
    ULong to = 0, from = 0;
    if (!ActiveTractSlots(active, to, from)) return;
    if (!HasTract(to, from)) {
        SetActiveObject(IDX());
        return;
    }
    DeleteTract(to, from);
}

void RetrovaneParadigm::DeleteLayerMethod(const IDX& active) {
    if (active.GetType() != kTypeLayer || active.GetIndex() >= Slots()) {
        SetActiveObject(IDX());
        return;
    }
    const ULong L = active.GetIndex();
    layers[L].depth = -1;
    layerOrder[L] = -1;
    // Shrinking needs no memory, so this cannot be refused.
    ResizeLayer(L, 0, 0);
    InvalidateLayerOrder();
}

void RetrovaneParadigm::ResetAll() {
    const ULong S = Slots();
    for (ULong t = 0; t < S; ++t) {
        for (ULong f = sweeps.NextFrom(t, 0); f < S; f = sweeps.NextFrom(t, f + 1)) {
            ResetTract(t, f);
            ResetLayerNodes(t, false);
        }
    }
}

ULong RetrovaneParadigm::InsertLayer(Long width, Long height) {
    std::uint64_t n = 0;
    if (!CountNodes(width, height, n)) return kNoSlot;

    // A layer made active before the insert, whose slot is empty or does not
    // exist yet, is where the new layer goes: a saved network with a gap in
    // its slots comes back with its layers where they were. Otherwise the
    // lowest empty slot, or a new one.
    const ULong S = Slots();
    const IDX& active = GetActiveObject();
    ULong k = S;
    if (active.GetType() == kTypeLayer && (active.GetIndex() >= S || layers[active.GetIndex()].activations.empty())) {
        k = active.GetIndex();
    } else {
        for (ULong i = 0; i < S; ++i) {
            if (layers[i].activations.empty()) {
                k = i;
                break;
            }
        }
    }
    const std::uint64_t slots = std::max<std::uint64_t>(S, static_cast<std::uint64_t>(k) + 1);

    ResizePlan plan;
    if (!PlanResize(k, n, slots, plan)) return kNoSlot;

    // Nothing below allocates: the plan reserved room for every new slot.
    if (slots > S) {
        const auto count = static_cast<std::size_t>(slots);
        layers.resize(count);
        for (std::size_t i = S; i < count; ++i) {
            // Slots passed over by a gap are empty, as a deleted layer's.
            layers[i].width = 0;
            layers[i].height = 0;
            layers[i].nodeCount = 0;
        }
        layers[k] = std::move(plan.newLayer);
        layerOrder.resize(count, -1);
        sweeps.EditTracts(layers).AddSlots(count);
    }
    layers[k].depth = -1;
    layerOrder[k] = -1;
    CommitResize(k, width, height, plan);
    return k;
}

bool RetrovaneParadigm::ResizeLayer(ULong layer, Long width, Long height) {
    std::uint64_t n = 0;
    if (!CountNodes(width, height, n)) return false;
    ResizePlan plan;
    if (!PlanResize(layer, n, Slots(), plan)) return false;
    CommitResize(layer, width, height, plan);
    return true;
}

// The values all tracts will hold once layer L has n nodes.
std::uint64_t RetrovaneParadigm::ValuesAfterResize(ULong L, std::uint64_t n) const noexcept {
    const ULong S = Slots();
    std::uint64_t values = sweeps.TractValues();
    if (L >= S) return values;
    const auto rows = static_cast<ULong>(n);
    for (ULong f = sweeps.NextFrom(L, 0); f < S; f = sweeps.NextFrom(L, f + 1)) {
        values -= Tract::FootprintOf(sweeps.Rows(L, f), sweeps.Cols(L, f));
        if (n == 0) continue;
        values = SaturatingAdd(values, Tract::FootprintOf(rows, f == L ? rows : sweeps.Cols(L, f)));
    }
    for (ULong t = 0; t < S; ++t) {
        if (t == L || !HasTract(t, L)) continue;
        values -= Tract::FootprintOf(sweeps.Rows(t, L), sweeps.Cols(t, L));
        values = SaturatingAdd(values, Tract::FootprintOf(sweeps.Rows(t, L), rows));
    }
    return values;
}

bool RetrovaneParadigm::PlanResize(ULong L, std::uint64_t n, std::uint64_t slots, ResizePlan& plan) {
    const ULong S = Slots();
    const std::uint64_t oldNodes = L < S ? Nodes(L) : 0;

    // The storage after the change, counted before anything is obtained.
    const std::uint64_t nodes = NodeTotal() - oldNodes + n;
    std::uint64_t tracts = sweeps.TractCount();
    if (n == 0 && L < S) {
        for (ULong f = sweeps.NextFrom(L, 0); f < S; f = sweeps.NextFrom(L, f + 1)) --tracts;  // they end
    }
    if (NetworkBytes(slots, nodes, tracts, ValuesAfterResize(L, n)) > kStorageBound) return false;

    try {
        if (slots > S) {
            // Obtained now so that adding the slots cannot fail later.
            layers.reserve(static_cast<std::size_t>(slots));
            layerOrder.reserve(static_cast<std::size_t>(slots));
            sweeps.EditTracts(layers).ReserveSlots(static_cast<std::size_t>(slots));
        }
        NetLayer& target = L < S ? layers[L] : plan.newLayer;
        const auto count = static_cast<std::size_t>(n);
        target.activations.reserve(count);
        target.targets.reserve(count);
        target.biases.reserve(count);
        target.biasChanges.reserve(count);
        target.deltas.reserve(count);
        target.clamped.reserve(count);
        target.deactivated.reserve(count);

        if (L < S && n != 0) {
            const auto rows = static_cast<ULong>(n);
            for (ULong f = sweeps.NextFrom(L, 0); f < S; f = sweeps.NextFrom(L, f + 1)) {
                const ULong cols = f == L ? rows : sweeps.Cols(L, f);
                if (Tract::FootprintOf(rows, cols) == 0) continue;
                plan.blocks.push_back({L, f, Tract()});
                plan.blocks.back().tract.Shape(rows, cols);
            }
            for (ULong t = 0; t < S; ++t) {
                if (t == L || !HasTract(t, L)) continue;
                plan.blocks.push_back({t, L, Tract()});
                plan.blocks.back().tract.Shape(sweeps.Rows(t, L), rows);
            }
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void RetrovaneParadigm::CommitResize(ULong L, Long width, Long height, ResizePlan& plan) noexcept {
    const ULong S = Slots();
    const auto n = static_cast<ULong>(static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height));
    TractStore& tracts = sweeps.EditTracts(layers);
    std::size_t next = 0;
    // The plan holds a block for exactly the tracts that will hold values, in
    // the order they are met below; every other shape holds no values, and
    // making it allocates nothing. A shape without rows ends the tract.
    auto reshape = [&](ULong t, ULong f, ULong rows, ULong cols) {
        if (next < plan.blocks.size() && plan.blocks[next].toLayer == t && plan.blocks[next].fromLayer == f) {
            tracts.Replace(t, f, std::move(plan.blocks[next].tract));
            ++next;
            return;
        }
        assert(Tract::FootprintOf(rows, cols) == 0);
        Tract shaped;
        shaped.Shape(rows, cols);
        tracts.Replace(t, f, std::move(shaped));
    };

    NetLayer& layer = layers[L];
    layer.width = width;
    layer.height = height;
    layer.nodeCount = static_cast<Long>(n);
    ResizeNodes(layer.activations, n);
    ResizeNodes(layer.targets, n);
    ResizeNodes(layer.biases, n);
    ResizeNodes(layer.biasChanges, n);
    ResizeNodes(layer.deltas, n);
    ResizeNodes(layer.clamped, n);
    ResizeNodes(layer.deactivated, n);
    ResetLayerNodes(L, false);

    // Tracts into L: n rows, each as long as the first row was, all drawn
    // anew. A walk by slot, since a tract may end on the way.
    for (ULong f = sweeps.NextFrom(L, 0); f < S; f = sweeps.NextFrom(L, f + 1)) {
        const ULong q = sweeps.Cols(L, f);
        if (f == L) {
            // The tract from L to itself is also a tract out of L, padded to
            // n columns and drawn again below; its n × q draws here only
            // advance the generator, as they would on the n × q matrix.
            if (n == 0) {
                reshape(L, L, 0, 0);
            } else {
                reshape(L, L, n, n);
                for (std::uint64_t i = 0, draws = static_cast<std::uint64_t>(n) * q; i < draws; ++i) nnrand(2);
            }
            ResetLayerNodes(L, true);
            ResetLayerNodes(L, true);
            tse = 0.0;
            continue;
        }
        reshape(L, f, n, n == 0 ? 0 : q);
        ResetTract(L, f);
    }
    // Tracts out of L: every row cut or padded to n values, all drawn anew.
    for (ULong t = 0; t < S; ++t) {
        if (!HasTract(t, L)) continue;
        if (t != L) reshape(t, L, sweeps.Rows(t, L), n);
        ResetTract(t, L);
    }
    assert(next == plan.blocks.size());
    assert(tracts.Values() == tracts.CountValues());
}

void RetrovaneParadigm::ResetLayerNodes(ULong L, bool biasesOnly) {
    NetLayer& layer = layers[L];
    const std::size_t n = layer.activations.size();
    if (biasesOnly) {
        for (std::size_t k = 0; k < n; ++k) layer.biases[k] = RandomValue();
        return;
    }
    for (std::size_t k = 0; k < n; ++k) {
        layer.activations[k] = 0.0;
        layer.targets[k] = 0.0;
        layer.biases[k] = RandomValue();
        layer.deltas[k] = 0.0;
    }
}

// Draws nothing for a tract that does not exist.
void RetrovaneParadigm::DrawWeights(ULong t, ULong f) noexcept {
    Tract* tract = sweeps.EditTracts(layers).Find(t, f);
    if (tract == nullptr) return;
    for (ULong r = 0; r < tract->Rows(); ++r) {
        for (ULong s = 0; s < tract->Cols(); ++s) {
            tract->Weight(r, s) = RandomValue();
            tract->Change(r, s) = 0.0;
        }
    }
}

void RetrovaneParadigm::ResetTract(ULong t, ULong f) {
    DrawWeights(t, f);
    ResetLayerNodes(t, true);
    ResetLayerNodes(f, true);
    tse = 0.0;
}

bool RetrovaneParadigm::InsertTract(ULong t, ULong f) {
    const ULong rows = Nodes(t);
    if (rows == 0) return true;  // no rows: still no tract
    const ULong cols = Nodes(f);
    const std::uint64_t values = SaturatingAdd(sweeps.TractValues(), Tract::FootprintOf(rows, cols));
    if (NetworkBytes(Slots(), NodeTotal(), sweeps.TractCount() + 1, values) > kStorageBound) return false;
    TractStore& tracts = sweeps.EditTracts(layers);
    Tract tract;
    try {
        tract.Shape(rows, cols);
        tracts.ReserveInto(t);
    } catch (const std::bad_alloc&) {
        return false;
    }
    tracts.Insert(t, f, std::move(tract));
    // Its own weights only: the biases of its layers, perhaps just restored
    // by a load, and the last error stay as they are.
    DrawWeights(t, f);
    assert(tracts.Values() == tracts.CountValues());
    return true;
}

void RetrovaneParadigm::DeleteTract(ULong t, ULong f) {
    TractStore& tracts = sweeps.EditTracts(layers);
    tracts.Erase(t, f);
    // Resetting the tract that is gone draws no weights, only its layers' biases.
    if (Nodes(t) != 0) ResetTract(t, f);
    assert(tracts.Values() == tracts.CountValues());
}

void RetrovaneParadigm::InvalidateLayerOrder() {
    for (std::size_t i = 0; i < layers.size(); ++i) {
        layers[i].depth = -1;
        layerOrder[i] = -1;
    }
    layerOrderValid = false;
}

}  // namespace Norvel
