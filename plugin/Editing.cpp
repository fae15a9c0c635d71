#include <algorithm>
#include <cassert>
#include <limits>
#include <new>
#include <utility>

#include "RetrovaneParadigm.h"

namespace Norvel {

namespace {

// Weight changes start half a page later than their weights (see Matrix).
constexpr ULong kChangeSkew = 256;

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

// What a layer resize needs, obtained before anything changes: records of new
// slots, and a fresh block for every tract that touches the layer and will
// hold values.
struct RetrovaneParadigm::ResizePlan {
    struct Block {
        ULong toLayer;
        ULong fromLayer;
        Matrix weights;
        Matrix changes;
    };
    std::vector<NetLayer> newSlots;
    std::vector<Block> blocks;
};

std::uint64_t RetrovaneParadigm::NetworkBytes(std::uint64_t slots, std::uint64_t nodes,
                                              std::uint64_t tractValues) noexcept {
    // Per slot: its record and its layerOrder entry; every record holds one
    // weight and one weight change matrix per slot. Per node: five doubles
    // and, generously, one byte for its two flags.
    const std::uint64_t perSlot = sizeof(NetLayer) + sizeof(Long);
    const std::uint64_t perNode = 5 * sizeof(double) + 1;
    std::uint64_t bytes = SaturatingMul(slots, perSlot);
    bytes = SaturatingAdd(bytes, SaturatingMul(SaturatingMul(slots, slots), 2 * sizeof(Matrix)));
    bytes = SaturatingAdd(bytes, SaturatingMul(nodes, perNode));
    return SaturatingAdd(bytes, SaturatingMul(tractValues, sizeof(double)));
}

std::uint64_t RetrovaneParadigm::NodeTotal() const noexcept {
    std::uint64_t total = 0;
    for (const NetLayer& layer : layers) total += layer.activations.size();
    return total;
}

std::uint64_t RetrovaneParadigm::CountTractValues() const noexcept {
    std::uint64_t total = 0;
    for (const NetLayer& layer : layers) {
        for (const Matrix& m : layer.weights) total += m.Footprint();
        for (const Matrix& m : layer.weightChanges) total += m.Footprint();
    }
    return total;
}

bool RetrovaneParadigm::CanExecuteMethod(ULong method, const IDX& object) {
    if (object.GetType() != kTypeGeneral || method > kResetAll) return false;
    if (method == kSweep || method == kUpsweep || method == kDownsweep) return PrepareLayerOrder();
    return true;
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

bool RetrovaneParadigm::ExecuteMethod(ULong method, const IDX& object) {
    if (object.GetType() != kTypeGeneral || method > kResetAll) return false;
    // The learning methods first: a host calls them once or twice for every
    // pattern, and they need nothing of the active object.
    switch (method) {
        case kSweep:
            if (!PrepareLayerOrder()) return false;
            // A negative count means no pass, not four billion.
            Sweep(epochs > 0 ? static_cast<ULong>(epochs) : 0);
            return true;
        case kUpsweep:
            if (!PrepareLayerOrder()) return false;
            Upsweep();
            return true;
        case kDownsweep:
            if (!PrepareLayerOrder()) return false;
            Downsweep();
            return true;
        default:
            break;
    }
    SettleLearning();
    sweepsResolved.value = false;  // an edit may move any array
    // A copy: `object` may be the active object itself, which methods change.
    const IDX active = GetActiveObject();
    const ULong S = Slots();
    const bool isLayer = active.GetType() == kTypeLayer && active.GetIndex() < S;
    const bool isTract = active.GetType() == kTypeTract;
    const ULong from = FromSlot(active);
    const ULong to = ToSlot(active);
    switch (method) {
        case kInsertLayer: {
            Long width = 0, height = 0;
            if (!MethodSize(method, width, height)) return false;
            // The index made active is built first: once the layer is in,
            // nothing may fail.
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
        case kResizeLayer: {
            Long width = 0, height = 0;
            if (!isLayer || !MethodSize(method, width, height)) return false;
            return ResizeLayer(active.GetIndex(), width, height);
        }
        case kResetLayerNodes:
            if (!isLayer) return false;
            ResetLayerNodes(active.GetIndex(), false);
            return true;
        case kResetTractConn:
            if (!isTract) return false;
            if (from < S && to < S && HasTract(to, from)) ResetTract(to, from);
            return true;
        case kInsertTract:
            if (!isTract) {
                SetActiveObject(IDX());
                return true;
            }
            InvalidateLayerOrder();
            if (from >= S || to >= S || HasTract(to, from) || !InsertTract(to, from)) SetActiveObject(IDX());
            return true;
        case kDeleteTract:
            if (!isTract) {
                SetActiveObject(IDX());
                return true;
            }
            InvalidateLayerOrder();
            if (from >= S || to >= S || !HasTract(to, from)) {
                SetActiveObject(IDX());
                return true;
            }
            DeleteTract(to, from);
            return true;
        case kDeleteLayer: {
            if (!isLayer) {
                SetActiveObject(IDX());
                return true;
            }
            const ULong L = active.GetIndex();
            layers[L].depth = -1;
            layerOrder[L] = -1;
            // Shrinking needs no memory, so this cannot be refused.
            ResizeLayer(L, 0, 0);
            InvalidateLayerOrder();
            return true;
        }
        case kResetAll:
            for (ULong t = 0; t < S; ++t) {
                for (ULong f = 0; f < S; ++f) {
                    if (!HasTract(t, f)) continue;
                    ResetTract(t, f);
                    ResetLayerNodes(t, false);
                }
            }
            return true;
        default:
            return false;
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

    // Nothing below allocates: every new record and array was obtained by the plan.
    if (slots > S) {
        for (NetLayer& record : plan.newSlots) layers.push_back(std::move(record));
        layerOrder.resize(static_cast<std::size_t>(slots), 0);
        for (NetLayer& layer : layers) {
            layer.weights.resize(static_cast<std::size_t>(slots));
            layer.weightChanges.resize(static_cast<std::size_t>(slots));
        }
        for (std::uint64_t i = S; i < slots; ++i) layerOrder[static_cast<std::size_t>(i)] = -1;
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

bool RetrovaneParadigm::PlanResize(ULong L, std::uint64_t n, std::uint64_t slots, ResizePlan& plan) {
    const ULong S = Slots();
    const std::uint64_t oldNodes = L < S ? Nodes(L) : 0;

    // The storage after the change, counted before anything is obtained.
    std::uint64_t values = tractValues;
    if (L < S) {
        for (ULong f = 0; f < S; ++f) {
            if (!HasTract(L, f)) continue;
            const NetLayer& to = layers[L];
            values -= to.weights[f].Footprint() + to.weightChanges[f].Footprint();
            if (n == 0) continue;
            const ULong cols = f == L ? static_cast<ULong>(n) : to.weights[f].Cols();
            values = SaturatingAdd(values, Matrix::FootprintOf(static_cast<ULong>(n), cols, 0));
            values = SaturatingAdd(values, Matrix::FootprintOf(static_cast<ULong>(n), cols, kChangeSkew));
        }
        for (ULong t = 0; t < S; ++t) {
            if (t == L || !HasTract(t, L)) continue;
            const NetLayer& to = layers[t];
            values -= to.weights[L].Footprint() + to.weightChanges[L].Footprint();
            values = SaturatingAdd(values, Matrix::FootprintOf(to.weights[L].Rows(), static_cast<ULong>(n), 0));
            values = SaturatingAdd(values,
                                   Matrix::FootprintOf(to.weights[L].Rows(), static_cast<ULong>(n), kChangeSkew));
        }
    }
    const std::uint64_t nodes = NodeTotal() - oldNodes + n;
    if (NetworkBytes(slots, nodes, values) > kStorageBound) return false;

    try {
        if (slots > S) {
            // Obtained now so that appending the records and growing every
            // layer's matrix arrays cannot fail later.
            layers.reserve(static_cast<std::size_t>(slots));
            layerOrder.reserve(static_cast<std::size_t>(slots));
            for (NetLayer& layer : layers) {
                layer.weights.reserve(static_cast<std::size_t>(slots));
                layer.weightChanges.reserve(static_cast<std::size_t>(slots));
            }
            plan.newSlots.resize(static_cast<std::size_t>(slots - S));
            for (NetLayer& record : plan.newSlots) {
                record.weights.resize(static_cast<std::size_t>(slots));
                record.weightChanges.resize(static_cast<std::size_t>(slots));
                // Slots passed over by a gap are empty, as a deleted layer's.
                record.width = 0;
                record.height = 0;
                record.nodeCount = 0;
            }
        }
        NetLayer& target = L < S ? layers[L] : plan.newSlots[static_cast<std::size_t>(L - S)];
        const auto count = static_cast<std::size_t>(n);
        target.activations.reserve(count);
        target.targets.reserve(count);
        target.biases.reserve(count);
        target.biasChanges.reserve(count);
        target.deltas.reserve(count);
        target.clamped.reserve(count);
        target.deactivated.reserve(count);

        if (L < S && n != 0) {
            for (ULong f = 0; f < S; ++f) {
                if (!HasTract(L, f)) continue;
                const ULong cols = f == L ? static_cast<ULong>(n) : layers[L].weights[f].Cols();
                if (Matrix::FootprintOf(static_cast<ULong>(n), cols, 0) == 0) continue;
                plan.blocks.push_back({L, f, Matrix(), Matrix()});
                plan.blocks.back().weights.Shape(static_cast<ULong>(n), cols, 0);
                plan.blocks.back().changes.Shape(static_cast<ULong>(n), cols, kChangeSkew);
            }
            for (ULong t = 0; t < S; ++t) {
                if (t == L || !HasTract(t, L)) continue;
                const ULong rows = layers[t].weights[L].Rows();
                plan.blocks.push_back({t, L, Matrix(), Matrix()});
                plan.blocks.back().weights.Shape(rows, static_cast<ULong>(n), 0);
                plan.blocks.back().changes.Shape(rows, static_cast<ULong>(n), kChangeSkew);
            }
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void RetrovaneParadigm::ReshapeTract(ULong t, ULong f, Matrix&& weights, Matrix&& changes) noexcept {
    NetLayer& to = layers[t];
    tractValues -= to.weights[f].Footprint() + to.weightChanges[f].Footprint();
    tractValues += weights.Footprint() + changes.Footprint();
    to.weights[f] = std::move(weights);
    to.weightChanges[f] = std::move(changes);
}

void RetrovaneParadigm::CommitResize(ULong L, Long width, Long height, ResizePlan& plan) noexcept {
    const ULong S = Slots();
    const auto n = static_cast<ULong>(static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height));
    std::size_t next = 0;
    // The plan holds a block for exactly the tracts that will hold values, in
    // the order they are met below; every other shape holds no values, and
    // making it allocates nothing.
    auto reshape = [&](ULong t, ULong f, ULong rows, ULong cols) {
        if (next < plan.blocks.size() && plan.blocks[next].toLayer == t && plan.blocks[next].fromLayer == f) {
            ReshapeTract(t, f, std::move(plan.blocks[next].weights), std::move(plan.blocks[next].changes));
            ++next;
            return;
        }
        assert(Matrix::FootprintOf(rows, cols, 0) == 0);
        Matrix weights, changes;
        weights.Shape(rows, cols, 0);
        changes.Shape(rows, cols, kChangeSkew);
        ReshapeTract(t, f, std::move(weights), std::move(changes));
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

    // Tracts into L: n rows, each as long as the first row was, all drawn anew.
    for (ULong f = 0; f < S; ++f) {
        if (!HasTract(L, f)) continue;
        const ULong q = layers[L].weights[f].Cols();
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
        if (t != L) reshape(t, L, layers[t].weights[L].Rows(), n);
        ResetTract(t, L);
    }
    assert(next == plan.blocks.size());
    assert(tractValues == CountTractValues());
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

void RetrovaneParadigm::DrawWeights(ULong t, ULong f) noexcept {
    Matrix& weights = layers[t].weights[f];
    Matrix& changes = layers[t].weightChanges[f];
    for (ULong r = 0; r < weights.Rows(); ++r) {
        for (ULong s = 0; s < weights.Cols(); ++s) {
            weights.At(r, s) = RandomValue();
            changes.At(r, s) = 0.0;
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
    const std::uint64_t added =
        SaturatingAdd(Matrix::FootprintOf(rows, cols, 0), Matrix::FootprintOf(rows, cols, kChangeSkew));
    if (NetworkBytes(Slots(), NodeTotal(), SaturatingAdd(tractValues, added)) > kStorageBound) return false;
    Matrix weights, changes;
    try {
        weights.Shape(rows, cols, 0);
        changes.Shape(rows, cols, kChangeSkew);
    } catch (const std::bad_alloc&) {
        return false;
    }
    ReshapeTract(t, f, std::move(weights), std::move(changes));
    // Its own weights only: the biases of its layers, perhaps just restored
    // by a load, and the last error stay as they are.
    DrawWeights(t, f);
    assert(tractValues == CountTractValues());
    return true;
}

void RetrovaneParadigm::DeleteTract(ULong t, ULong f) {
    if (Nodes(t) != 0) {
        Matrix weights, changes;
        weights.Shape(layers[t].weights[f].Rows(), 0, 0);  // rows without values: allocates nothing
        changes.Shape(layers[t].weights[f].Rows(), 0, kChangeSkew);
        ReshapeTract(t, f, std::move(weights), std::move(changes));
        ResetTract(t, f);
    }
    ReshapeTract(t, f, Matrix(), Matrix());
    assert(tractValues == CountTractValues());
}

void RetrovaneParadigm::InvalidateLayerOrder() {
    for (std::size_t i = 0; i < layers.size(); ++i) {
        layers[i].depth = -1;
        layerOrder[i] = -1;
    }
    layerOrderValid = false;
}

}  // namespace Norvel
