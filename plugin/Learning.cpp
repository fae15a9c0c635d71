#include <new>
#include <vector>

#include "RetrovaneParadigm.h"

namespace Norvel {

bool RetrovaneParadigm::CanExecuteMethod(ULong method, const IDX& object) {
    if (object.GetType() != kTypeGeneral || method > kResetAll) return false;
    if (method == kSweep || method == kUpsweep || method == kDownsweep) return PrepareLayerOrder();
    return true;
}

// The learning methods here, the edits in Editing.cpp. A host calls these
// once or twice for every pattern, and they need nothing of the active
// object.
bool RetrovaneParadigm::ExecuteMethod(ULong method, const IDX& object) {
    if (object.GetType() != kTypeGeneral || method > kResetAll) return false;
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
            return Edit(method);
    }
}

void RetrovaneParadigm::Sweep(ULong passes) {
    for (ULong i = 0; i < passes; ++i) {
        Upsweep();
        Downsweep();
    }
}

// PrepareLayerOrder, once the order is not valid.
bool RetrovaneParadigm::OrderLayers() {
    const ULong S = Slots();
    if (S == 0 || !AssignRoles()) return false;
    ULong output = 0;  // the last output layer
    for (ULong i = 0; i < S; ++i) {
        if (layers[i].role == Output) output = i;
    }

    try {
        AssignDepths(output, 0);
    } catch (const std::bad_alloc&) {
        InvalidateLayerOrder();
        return false;
    }
    FillLayerOrder();
    if (!EveryComputingLayerPlaced()) {
        InvalidateLayerOrder();
        return false;
    }
    try {
        sweeps.Plan(layers, layerOrder);
    } catch (const std::bad_alloc&) {
        InvalidateLayerOrder();
        return false;
    }
    return true;
}

// A layer without tracts in is an input, one with tracts in and out is
// hidden, one with tracts in only is an output. Whether the net has an input
// and an output.
bool RetrovaneParadigm::AssignRoles() {
    const ULong S = Slots();
    for (ULong i = 0; i < S; ++i) layers[i].role = sweeps.NextFrom(i, 0) < S ? Output : Input;
    for (ULong t = 0; t < S; ++t) {
        for (ULong f = sweeps.NextFrom(t, 0); f < S; f = sweeps.NextFrom(t, f + 1)) {
            if (layers[f].role == Output) layers[f].role = Hidden;
        }
    }
    bool haveInput = false;
    bool haveOutput = false;
    for (ULong i = 0; i < S; ++i) {
        haveInput = haveInput || layers[i].role == Input;
        haveOutput = haveOutput || layers[i].role == Output;
    }
    return haveInput && haveOutput;
}

// The sweeps visit layers by position. A layer that computes (it has
// incoming tracts) but holds no position of its own, because the ordering
// never reached it or another layer took its depth, would be left out of
// learning: such a net is refused rather than trained wrongly. Input layers
// need no position, so inputs sharing a depth are harmless.
bool RetrovaneParadigm::EveryComputingLayerPlaced() const noexcept {
    const ULong S = Slots();
    for (ULong i = 0; i < S; ++i) {
        if (layers[i].role == Input) continue;
        const Long d = layers[i].depth;
        if (d < 0 || layerOrder[static_cast<std::size_t>(d)] != static_cast<Long>(i)) return false;
    }
    return true;
}

// Depth-first from the output layer, as a recursion over the tracts into each
// layer would go, with the recursion kept on an explicit stack: a net of
// thousands of layers in a chain needs no deep machine stack. Every layer
// pushed has just been given a depth, so the stack never holds more than S.
void RetrovaneParadigm::AssignDepths(ULong layer, Long depth) {
    if (layers[layer].role == Output) layers[layer].depth = 0;
    struct Frame {
        ULong layer;
        Long sourceDepth;
        ULong next;
    };
    const ULong S = Slots();
    std::vector<Frame> stack;
    stack.reserve(S);
    stack.push_back({layer, depth + 1, 0});
    while (!stack.empty()) {
        Frame& top = stack.back();
        const ULong f = top.next < S ? sweeps.NextFrom(top.layer, top.next) : S;
        if (f >= S) {
            stack.pop_back();
            continue;
        }
        top.next = f + 1;
        NetLayer& source = layers[f];
        const Long d = top.sourceDepth;
        if (source.role == Input) {
            if (source.depth < d) source.depth = d;
        } else if (source.depth == -1) {
            source.depth = d;
            if (source.role == Output) source.depth = 0;  // a layer with a tract out is never one
            stack.push_back({f, d + 1, 0});
        }
    }
}

void RetrovaneParadigm::FillLayerOrder() {
    const ULong S = Slots();
    for (ULong i = 0; i < S; ++i) {
        const Long d = layers[i].depth;
        // A layer the ordering never reached has no position.
        if (d >= 0 && static_cast<ULong>(d) < S) layerOrder[static_cast<std::size_t>(d)] = static_cast<Long>(i);
    }
    layerOrderValid = true;
}

}  // namespace Norvel
