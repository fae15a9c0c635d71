#include <cassert>
#include <new>
#include <vector>

#include "Logistic.h"
#include "RetrovaneParadigm.h"

// Every sum and product below is evaluated in the order the learning rule
// gives it, one rounding per operation: no reassociation, no fused
// multiply-add (the build forbids contraction), no extended precision. The
// speed comes from the order of the loops, never from the order of the
// arithmetic: several net inputs are summed side by side, each still adding
// its terms in ascending order, and the sums passed back are gathered row by
// row, each still in ascending order of the rows.

namespace Norvel {

namespace {

// One row of a tract learns: each weight's change from the node's error term
// and the source's activation, with momentum.
inline void ChangeRow(double* w, double* c, const double* a, double d, double rate, double momentum,
                      ULong cols) noexcept {
    for (ULong s = 0; s < cols; ++s) {
        c[s] = d * a[s] * rate + momentum * c[s];
        w[s] += c[s];
    }
}

}  // namespace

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

void RetrovaneParadigm::Upsweep() {
    for (ULong p = Slots(); p-- > 0;) {
        const Long L = layerOrder[p];
        if (L < 0 || layers[static_cast<std::size_t>(L)].role == Input) continue;
        ComputeLayer(static_cast<ULong>(L));
    }
}

void RetrovaneParadigm::ComputeLayer(ULong L) noexcept {
    const ULong S = Slots();
    NetLayer& layer = layers[L];
    const std::size_t n = layer.activations.size();
    double* act = layer.activations.data();
    const double* bias = layer.biases.data();

    if (HasTract(L, L)) {
        // A tract from the layer to itself reads activations as they are
        // stored: one node at a time, each seeing the nodes before it anew.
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
    // while the tracts are added in ascending order, four rows side by side.
    for (std::size_t k = 0; k < n; ++k) act[k] = bias[k];
    for (ULong f = 0; f < S; ++f) {
        if (!HasTract(L, f)) continue;
        const Matrix& m = layer.weights[f];
        assert(m.Rows() == n);
        const double* a = layers[f].activations.data();
        const ULong cols = m.Cols();
        std::size_t k = 0;
        for (; k + 4 <= n; k += 4) {
            const double* w0 = m.Row(static_cast<ULong>(k));
            const double* w1 = w0 + cols;
            const double* w2 = w1 + cols;
            const double* w3 = w2 + cols;
            double n0 = act[k], n1 = act[k + 1], n2 = act[k + 2], n3 = act[k + 3];
            for (ULong s = 0; s < cols; ++s) {
                const double x = a[s];
                n0 += w0[s] * x;
                n1 += w1[s] * x;
                n2 += w2[s] * x;
                n3 += w3[s] * x;
            }
            act[k] = n0;
            act[k + 1] = n1;
            act[k + 2] = n2;
            act[k + 3] = n3;
        }
        for (; k < n; ++k) {
            const double* w = m.Row(static_cast<ULong>(k));
            double net = act[k];
            for (ULong s = 0; s < cols; ++s) net += w[s] * a[s];
            act[k] = net;
        }
    }
    for (std::size_t k = 0; k < n; ++k) act[k] = Logistic(act[k]);
}

void RetrovaneParadigm::Downsweep() {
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
    for (std::size_t k = 0; k < n; ++k) {
        out.biasChanges[k] = out.deltas[k] * eta + alpha * out.biasChanges[k];
        out.biases[k] += out.biasChanges[k];
    }
    for (ULong f = 0; f < S; ++f) {
        if (HasTract(O, f)) LearnOutputTract(O, f);
    }
    for (ULong p = 1; p + 1 < S; ++p) {
        const Long H = layerOrder[p];
        if (H < 0) continue;
        for (ULong f = 0; f < S; ++f) {
            if (HasTract(static_cast<ULong>(H), f)) LearnHiddenTract(static_cast<ULong>(H), f);
        }
    }
}

// Error terms passed back from the weights before their change, to a source
// that is not an input layer; then the weights' change. Both in one walk of
// the rows: each sum still adds its rows in ascending order.
void RetrovaneParadigm::LearnOutputTract(ULong O, ULong f) noexcept {
    NetLayer& out = layers[O];
    NetLayer& source = layers[f];
    Matrix& weights = out.weights[f];
    Matrix& changes = out.weightChanges[f];
    assert(f != O);
    const ULong rows = weights.Rows();
    const ULong cols = weights.Cols();
    const double* a = source.activations.data();
    const double* delta = out.deltas.data();
    const double rate = eta;
    const double momentum = alpha;
    if (source.role == Input) {
        for (ULong k = 0; k < rows; ++k) ChangeRow(weights.Row(k), changes.Row(k), a, delta[k], rate, momentum, cols);
        return;
    }
    double* sum = source.deltas.data();
    for (ULong s = 0; s < cols; ++s) sum[s] = 0.0;
    for (ULong k = 0; k < rows; ++k) {
        const double d = delta[k];
        double* w = weights.Row(k);
        double* c = changes.Row(k);
        for (ULong s = 0; s < cols; ++s) {
            sum[s] += w[s] * d;
            c[s] = d * a[s] * rate + momentum * c[s];
            w[s] += c[s];
        }
    }
    for (ULong s = 0; s < cols; ++s) sum[s] = Slope(a[s]) * sum[s];
}

// A hidden layer's tract: each row's weights change, then that node's bias;
// the error terms go back from the changed weights to every source.
void RetrovaneParadigm::LearnHiddenTract(ULong H, ULong f) noexcept {
    NetLayer& hidden = layers[H];
    NetLayer& source = layers[f];
    Matrix& weights = hidden.weights[f];
    Matrix& changes = hidden.weightChanges[f];
    const ULong rows = weights.Rows();
    const ULong cols = weights.Cols();
    const double* a = source.activations.data();
    double* delta = hidden.deltas.data();
    double* bias = hidden.biases.data();
    double* biasChange = hidden.biasChanges.data();
    const double rate = eta;
    const double momentum = alpha;

    if (f == H) {
        // The error terms passed back overwrite the ones being read, node by
        // node: only the plain order gives the same values.
        for (ULong k = 0; k < rows; ++k) {
            ChangeRow(weights.Row(k), changes.Row(k), a, delta[k], rate, momentum, cols);
            biasChange[k] = delta[k] * rate + momentum * biasChange[k];
            bias[k] += biasChange[k];
        }
        for (ULong s = 0; s < cols; ++s) {
            double sum = 0.0;
            for (ULong k = 0; k < rows; ++k) sum += weights.Row(k)[s] * delta[k];
            delta[s] = Slope(a[s]) * sum;
        }
        return;
    }

    if (source.role == Input) {
        // Nothing reads an input layer's error terms: only the rows learn,
        // in any order, since no row depends on another. Descending, the
        // walk starts where the feed-forward pass left off, in cache.
        for (ULong k = rows; k-- > 0;) {
            ChangeRow(weights.Row(k), changes.Row(k), a, delta[k], rate, momentum, cols);
            biasChange[k] = delta[k] * rate + momentum * biasChange[k];
            bias[k] += biasChange[k];
        }
        return;
    }

    double* sum = source.deltas.data();
    for (ULong s = 0; s < cols; ++s) sum[s] = 0.0;
    for (ULong k = 0; k < rows; ++k) {
        const double d = delta[k];
        double* w = weights.Row(k);
        double* c = changes.Row(k);
        for (ULong s = 0; s < cols; ++s) {
            c[s] = d * a[s] * rate + momentum * c[s];
            w[s] += c[s];
            sum[s] += w[s] * d;
        }
        biasChange[k] = d * rate + momentum * biasChange[k];
        bias[k] += biasChange[k];
    }
    for (ULong s = 0; s < cols; ++s) sum[s] = Slope(a[s]) * sum[s];
}

void RetrovaneParadigm::Sweep(ULong passes) {
    for (ULong i = 0; i < passes; ++i) {
        Upsweep();
        Downsweep();
    }
}

}  // namespace Norvel
