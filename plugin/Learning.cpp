#include <algorithm>
#include <cassert>
#include <new>
#include <vector>

#include "Logistic.h"
#include "RetrovaneParadigm.h"
#include "TractKernels.h"

// Every sum and product below is evaluated in the order the learning rule
// gives it, one rounding per operation: no reassociation, no fused
// multiply-add (the build forbids contraction), no extended precision. The
// speed comes from the order of the loops, never from the order of the
// arithmetic: several net inputs are summed side by side, each still adding
// its terms in ascending order, and the sums passed back are gathered row by
// row, each still in ascending order of the rows.

namespace Norvel {

bool RetrovaneParadigm::PrepareLayerOrder() {
    if (layerOrderValid) return true;
    const ULong S = Slots();
    if (S == 0) return false;

    bool haveInput = false;
    bool haveOutput = false;
    ULong output = 0;
    for (ULong i = 0; i < S; ++i) {
        bool incoming = false;
        for (ULong f = 0; f < S && !incoming; ++f) incoming = HasTract(i, f);
        if (!incoming) {
            layers[i].role = Input;
            haveInput = true;
            continue;
        }
        layers[i].role = Output;
        for (ULong k = 0; k < S; ++k) {
            if (HasTract(k, i)) {
                layers[i].role = Hidden;
                break;
            }
        }
        if (layers[i].role == Output) {
            haveOutput = true;
            output = i;
        }
    }
    if (!haveInput || !haveOutput) return false;

    try {
        AssignDepths(output, 0);
    } catch (const std::bad_alloc&) {
        InvalidateLayerOrder();
        return false;
    }
    FillLayerOrder();

    // The sweeps visit layers by position. A layer that computes (it has
    // incoming tracts) but holds no position of its own, because the
    // ordering never reached it or another layer took its depth, would be
    // left out of learning: such a net is refused rather than trained
    // wrongly. Input layers need no position, so inputs sharing a depth are
    // harmless.
    for (ULong i = 0; i < S; ++i) {
        if (layers[i].role == Input) continue;
        const Long d = layers[i].depth;
        if (d < 0 || layerOrder[static_cast<std::size_t>(d)] != static_cast<Long>(i)) {
            InvalidateLayerOrder();
            return false;
        }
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
        if (top.next >= S) {
            stack.pop_back();
            continue;
        }
        const ULong f = top.next++;
        if (!HasTract(top.layer, f)) continue;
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

// A tract from an input layer into L learns in the Downsweep from values that
// stay put until the next Upsweep: L's error terms, the rate and momentum,
// and the input's activations (kept aside). Its changes can therefore wait
// for the next Upsweep, which makes them in the same walk over the matrix
// that computes the net inputs from the changed weights, instead of walking
// the largest matrices of a net twice. Whatever reads or changes a tract, or
// the structure, first applies them (SettleLearning). L must be the output
// layer, or a hidden layer whose error terms no later stage of the
// Downsweep rewrites: no layer at its position or after it has a tract from
// it (its own tract to itself included).
bool RetrovaneParadigm::DefersInputTracts(ULong L, ULong position) const noexcept {
    if (position == 0) return true;
    const ULong S = Slots();
    for (ULong q = position; q < S; ++q) {
        const Long X = layerOrder[q];
        if (X >= 0 && HasTract(static_cast<ULong>(X), L)) return false;
    }
    return true;
}

// An input layer's error terms are read by nothing: they hold the
// activations its deferred tracts learn from.
void RetrovaneParadigm::StageInputChanges() noexcept {
    for (NetLayer& layer : layers) {
        if (layer.role != Input) continue;
        std::copy(layer.activations.begin(), layer.activations.end(), layer.deltas.begin());
    }
    pendingRate = eta;
    pendingMomentum = alpha;
    inputChangesPending = true;
}

void RetrovaneParadigm::ApplyInputChanges() noexcept {
    const ULong S = Slots();
    for (ULong p = 0; p < S; ++p) {
        const Long L = layerOrder[p];
        if (L < 0 || layers[static_cast<std::size_t>(L)].role == Input) continue;
        if (!DefersInputTracts(static_cast<ULong>(L), p)) continue;
        NetLayer& layer = layers[static_cast<std::size_t>(L)];
        for (ULong f = 0; f < S; ++f) {
            if (!HasTract(static_cast<ULong>(L), f) || layers[f].role != Input) continue;
            Matrix& w = layer.weights[f];
            TractKernels::LearnRows(w.Row(0), layer.weightChanges[f].Row(0), w.Rows(), w.Cols(),
                                    layers[f].deltas.data(), layer.deltas.data(), pendingRate, pendingMomentum);
        }
    }
    inputChangesPending = false;
}

void RetrovaneParadigm::Upsweep() {
    const bool pending = inputChangesPending;
    for (ULong p = Slots(); p-- > 0;) {
        const Long L = layerOrder[p];
        if (L < 0 || layers[static_cast<std::size_t>(L)].role == Input) continue;
        ComputeLayer(static_cast<ULong>(L), pending && DefersInputTracts(static_cast<ULong>(L), p));
    }
    inputChangesPending = false;
}

void RetrovaneParadigm::ComputeLayer(ULong L, bool deferred) noexcept {
    const ULong S = Slots();
    NetLayer& layer = layers[L];
    const std::size_t n = layer.activations.size();
    double* act = layer.activations.data();
    const double* bias = layer.biases.data();

    if (HasTract(L, L)) {
        // A tract from the layer to itself reads activations as they are
        // stored: one node at a time, each seeing the nodes before it anew.
        if (deferred) {
            for (ULong f = 0; f < S; ++f) {
                if (!HasTract(L, f) || layers[f].role != Input) continue;
                Matrix& w = layer.weights[f];
                TractKernels::LearnRows(w.Row(0), layer.weightChanges[f].Row(0), w.Rows(), w.Cols(),
                                        layers[f].deltas.data(), layer.deltas.data(), pendingRate, pendingMomentum);
            }
        }
        for (std::size_t k = 0; k < n; ++k) {
            double net = bias[k];
            for (ULong f = 0; f < S; ++f) {
                if (!HasTract(L, f)) continue;
                const Matrix& m = layer.weights[f];
                const double* w = m.Row(static_cast<ULong>(k));
                const double* a = layers[f].activations.data();
                for (ULong s = 0; s < m.Cols(); ++s) net += w[s] * a[s];
            }
            act[k] = Logistic(net);
        }
        return;
    }

    // No tract reads this layer's activations, so they hold the net inputs
    // while the tracts are added in ascending order.
    std::copy(bias, bias + n, act);
    for (ULong f = 0; f < S; ++f) {
        if (!HasTract(L, f)) continue;
        Matrix& m = layer.weights[f];
        assert(m.Rows() == n);
        const NetLayer& source = layers[f];
        if (deferred && source.role == Input) {
            TractKernels::LearnRowsAndAddNetInputs(m.Row(0), layer.weightChanges[f].Row(0), n, m.Cols(),
                                                   source.deltas.data(), layer.deltas.data(), pendingRate,
                                                   pendingMomentum, source.activations.data(), act);
        } else {
            TractKernels::AddNetInputs(m.Row(0), n, m.Cols(), source.activations.data(), act);
        }
    }
    LogisticInPlace(act, n);
}

void RetrovaneParadigm::Downsweep() {
    SettleLearning();  // a second Downsweep without an Upsweep between
    const ULong S = Slots();
    tse = 0.0;
    const auto O = static_cast<ULong>(layerOrder[0]);
    NetLayer& out = layers[O];
    const std::size_t n = out.activations.size();
    for (std::size_t k = 0; k < n; ++k) {
        const double a = out.activations[k];
        const double e = out.targets[k] - a;
        out.deltas[k] = Slope(a) * e;
        tse += e * e;
    }
    // The output biases depend on nothing the tracts below change, nor the
    // tracts on them, so they go first.
    LearnBiases(O);
    for (ULong f = 0; f < S; ++f) {
        if (HasTract(O, f) && layers[f].role != Input) LearnOutputTract(O, f);
    }
    for (ULong p = 1; p + 1 < S; ++p) {
        const Long H = layerOrder[p];
        if (H < 0) continue;
        const bool deferred = DefersInputTracts(static_cast<ULong>(H), p);
        for (ULong f = 0; f < S; ++f) {
            if (HasTract(static_cast<ULong>(H), f)) LearnHiddenTract(static_cast<ULong>(H), f, deferred);
        }
    }
    StageInputChanges();
}

void RetrovaneParadigm::LearnBiases(ULong L) noexcept {
    NetLayer& layer = layers[L];
    const std::size_t n = layer.activations.size();
    const double* delta = layer.deltas.data();
    double* bias = layer.biases.data();
    double* change = layer.biasChanges.data();
    for (std::size_t k = 0; k < n; ++k) {
        change[k] = delta[k] * eta + alpha * change[k];
        bias[k] += change[k];
    }
}

// The error terms passed back to each source s: g(a[s]) × sum[s].
void RetrovaneParadigm::PassBack(ULong f) noexcept {
    NetLayer& source = layers[f];
    const double* a = source.activations.data();
    double* sum = source.deltas.data();
    for (std::size_t s = 0; s < source.activations.size(); ++s) sum[s] = Slope(a[s]) * sum[s];
}

// From a layer that is not an input: error terms passed back from the
// weights before their change, then the change.
void RetrovaneParadigm::LearnOutputTract(ULong O, ULong f) noexcept {
    NetLayer& out = layers[O];
    Matrix& w = out.weights[f];
    assert(f != O);
    TractKernels::LearnRowsPassingBack<true>(w.Row(0), out.weightChanges[f].Row(0), w.Rows(), w.Cols(),
                                             layers[f].activations.data(), out.deltas.data(), eta, alpha,
                                             layers[f].deltas.data());
    PassBack(f);
}

// A hidden layer's tract: each row's weights change, then that node's bias;
// the error terms go back from the changed weights to every source that is
// not an input. The biases depend on nothing the weights do, so they may go
// after all the rows.
void RetrovaneParadigm::LearnHiddenTract(ULong H, ULong f, bool deferred) noexcept {
    NetLayer& hidden = layers[H];
    NetLayer& source = layers[f];
    Matrix& weights = hidden.weights[f];
    Matrix& changes = hidden.weightChanges[f];
    const ULong rows = weights.Rows();
    const ULong cols = weights.Cols();
    const double* a = source.activations.data();
    double* delta = hidden.deltas.data();

    if (source.role == Input) {
        if (!deferred) TractKernels::LearnRows(weights.Row(0), changes.Row(0), rows, cols, a, delta, eta, alpha);
        LearnBiases(H);
        return;
    }
    if (f == H) {
        // The error terms passed back overwrite the ones being read, node by
        // node: only the plain order gives the same values.
        TractKernels::LearnRows(weights.Row(0), changes.Row(0), rows, cols, a, delta, eta, alpha);
        LearnBiases(H);
        for (ULong s = 0; s < cols; ++s) {
            double sum = 0.0;
            for (ULong k = 0; k < rows; ++k) sum += weights.Row(k)[s] * delta[k];
            delta[s] = Slope(a[s]) * sum;
        }
        return;
    }
    TractKernels::LearnRowsPassingBack<false>(weights.Row(0), changes.Row(0), rows, cols, a, delta, eta, alpha,
                                              source.deltas.data());
    LearnBiases(H);
    PassBack(f);
}

void RetrovaneParadigm::Sweep(ULong passes) {
    for (ULong i = 0; i < passes; ++i) {
        Upsweep();
        Downsweep();
    }
}

}  // namespace Norvel
