#include <algorithm>
#include <cassert>
#include <new>
#include <type_traits>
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

// PrepareLayerOrder, once the order is not valid.
bool RetrovaneParadigm::OrderLayers() {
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
    try {
        PlanSweeps();
    } catch (const std::bad_alloc&) {
        InvalidateLayerOrder();
        return false;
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

// The walk of both sweeps over the tracts, in the order the learning rule
// visits them, worked out once with the layer order: a sweep then follows the
// steps instead of searching every pair of slots for a tract. A step names
// slots, not storage, so resizes leave it valid; one whose tract has lost its
// rows to a resize does nothing, as that tract no longer exists.
void RetrovaneParadigm::PlanSweeps() {
    const ULong S = Slots();
    upsweepSteps.clear();
    downsweepSteps.clear();
    std::size_t tracts = 0;
    for (ULong t = 0; t < S; ++t) {
        for (ULong f = 0; f < S; ++f) tracts += HasTract(t, f) ? 1 : 0;
    }
    upsweepSteps.reserve(tracts * 2 + 2 * S);
    downsweepSteps.reserve(tracts + S);

    for (ULong p = S; p-- > 0;) {
        const Long L = layerOrder[p];
        if (L < 0 || layers[static_cast<std::size_t>(L)].role == Input) continue;
        const auto to = static_cast<ULong>(L);
        const bool deferred = DefersInputTracts(to, p);
        if (HasTract(to, to)) {
            for (ULong f = 0; f < S; ++f) {
                if (deferred && HasTract(to, f) && layers[f].role == Input) {
                    upsweepSteps.push_back({SweepAction::LearnRows, to, f});
                }
            }
            upsweepSteps.push_back({SweepAction::NodeByNode, to, to});
            continue;
        }
        const std::size_t begin = upsweepSteps.size();
        for (ULong f = 0; f < S; ++f) {
            if (!HasTract(to, f)) continue;
            const bool learn = deferred && layers[f].role == Input;
            const bool first = upsweepSteps.size() == begin;
            const SweepAction kind = learn ? (first ? SweepAction::LearnNetFromBias : SweepAction::LearnNet)
                                           : (first ? SweepAction::NetFromBias : SweepAction::Net);
            upsweepSteps.push_back({kind, to, f});
        }
        if (upsweepSteps.size() == begin + 1) {
            // One tract: its net inputs become activations as they are summed.
            SweepStep& only = upsweepSteps.back();
            only.kind = only.kind == SweepAction::LearnNetFromBias ? SweepAction::LearnActivations
                                                                   : SweepAction::Activations;
        } else {
            upsweepSteps.push_back({SweepAction::Activate, to, to});
        }
    }

    const auto O = static_cast<ULong>(layerOrder[0]);
    for (ULong f = 0; f < S; ++f) {
        if (HasTract(O, f) && layers[f].role != Input) downsweepSteps.push_back({SweepAction::OutputPassBack, O, f});
    }
    for (ULong p = 1; p + 1 < S; ++p) {
        const Long H = layerOrder[p];
        if (H < 0) continue;
        const auto to = static_cast<ULong>(H);
        const bool deferred = DefersInputTracts(to, p);
        for (ULong f = 0; f < S; ++f) {
            if (!HasTract(to, f)) continue;
            SweepAction kind = SweepAction::HiddenPassBack;
            if (layers[f].role == Input) {
                kind = deferred ? SweepAction::HiddenInputDeferred : SweepAction::HiddenInput;
            } else if (f == to) {
                kind = SweepAction::HiddenSelf;
            }
            downsweepSteps.push_back({kind, to, f});
        }
    }
    for (ULong i = 0; i < S; ++i) {
        if (layers[i].role == Input) downsweepSteps.push_back({SweepAction::Stage, i, i});
    }
    sweepsResolved.value = false;
}

// Where a step's values lie now.
RetrovaneParadigm::SweepStep RetrovaneParadigm::Located(const SweepStep& step) noexcept {
    NetLayer& layer = layers[step.to];
    NetLayer& source = layers[step.from];
    Matrix& w = layer.weights[step.from];
    SweepStep at = step;
    at.weights = w.Pairs();
    at.changes = layer.weightChanges[step.from].Pairs();
    at.rows = w.Rows();
    at.cols = w.Cols();
    at.nodes = layer.activations.size();
    at.activations = layer.activations.data();
    at.deltas = layer.deltas.data();
    at.biases = layer.biases.data();
    at.biasChanges = layer.biasChanges.data();
    at.sourceActivations = source.activations.data();
    at.sourceDeltas = source.deltas.data();
    return at;
}

// The steps learn where their values lie once, not on every step of every
// sweep: until an edit moves the arrays.
void RetrovaneParadigm::ResolveSweeps() noexcept {
    for (SweepStep& step : upsweepSteps) step = Located(step);
    for (SweepStep& step : downsweepSteps) step = Located(step);
    sweepsResolved.value = true;
}

// Whether resolved steps still name the arrays they were resolved from:
// checked wherever they are used, in builds with assertions.
bool RetrovaneParadigm::SweepsMatchStorage() noexcept {
    auto matches = [this](const SweepStep& step) {
        const SweepStep at = Located(step);
        return step.weights == at.weights && step.changes == at.changes && step.rows == at.rows &&
               step.cols == at.cols && step.nodes == at.nodes && step.activations == at.activations &&
               step.deltas == at.deltas && step.biases == at.biases && step.biasChanges == at.biasChanges &&
               step.sourceActivations == at.sourceActivations && step.sourceDeltas == at.sourceDeltas;
    };
    for (const SweepStep& step : upsweepSteps) {
        if (!matches(step)) return false;
    }
    for (const SweepStep& step : downsweepSteps) {
        if (!matches(step)) return false;
    }
    return true;
}

void RetrovaneParadigm::ApplyInputChanges() noexcept {
    if (!sweepsResolved.value) ResolveSweeps();
    assert(SweepsMatchStorage());
    for (const SweepStep& s : upsweepSteps) {
        const SweepAction k = s.kind;
        if (k == SweepAction::LearnNetFromBias || k == SweepAction::LearnNet || k == SweepAction::LearnActivations ||
            k == SweepAction::LearnRows) {
            TractKernels::LearnRows(s.weights, s.changes, s.rows, s.cols, s.sourceDeltas, s.deltas, pendingRate,
                                    pendingMomentum);
        }
    }
    inputChangesPending = false;
}

void RetrovaneParadigm::Upsweep() {
    if (!sweepsResolved.value) ResolveSweeps();
    assert(SweepsMatchStorage());
    const bool learn = inputChangesPending;
    const double rate = pendingRate;
    const double momentum = pendingMomentum;
    const bool downwards = walkDownwards;
    // A tract's net inputs: learning first when its changes wait, starting
    // at the biases for the layer's first tract; activated at once when it
    // is the layer's only one.
    auto netInputs = [&](const SweepStep& s, bool fromBias, bool deferred, auto activate) {
        constexpr bool kActivate = decltype(activate)::value;
        // A tract has a row for every node of its layer: the rows' activations are all of them.
        assert(!kActivate || s.rows == 0 || s.rows == s.nodes);
        const double* start = fromBias ? s.biases : s.activations;
        if (s.rows == 0) {
            // The tract is gone: the net inputs still start at the biases.
            if (fromBias) TractKernels::CopyValues(s.activations, start, s.nodes);
            if (kActivate) LogisticInPlace(s.activations, s.nodes);
        } else if (learn && deferred) {
            TractKernels::LearnRowsAndAddNetInputs<kActivate>(s.weights, s.changes, s.rows, s.cols, s.sourceDeltas,
                                                              s.deltas, rate, momentum, s.sourceActivations, start,
                                                              s.activations, downwards, avxKernels);
        } else {
            TractKernels::AddNetInputs<kActivate>(s.weights, s.rows, s.cols, s.sourceActivations, start,
                                                  s.activations);
        }
    };
    using Sum = std::false_type;
    using Activate = std::true_type;
    for (const SweepStep& s : upsweepSteps) {
        switch (s.kind) {
            case SweepAction::Activations: netInputs(s, true, false, Activate()); break;
            case SweepAction::LearnActivations: netInputs(s, true, true, Activate()); break;
            case SweepAction::NetFromBias: netInputs(s, true, false, Sum()); break;
            case SweepAction::Net: netInputs(s, false, false, Sum()); break;
            case SweepAction::LearnNetFromBias: netInputs(s, true, true, Sum()); break;
            case SweepAction::LearnNet: netInputs(s, false, true, Sum()); break;
            case SweepAction::Activate: LogisticInPlace(s.activations, s.nodes); break;
            case SweepAction::LearnRows:
                if (learn) {
                    TractKernels::LearnRows(s.weights, s.changes, s.rows, s.cols, s.sourceDeltas, s.deltas, rate,
                                            momentum);
                }
                break;
            case SweepAction::NodeByNode: ComputeNodeByNode(s.to); break;
            default: break;
        }
    }
    inputChangesPending = false;
    walkDownwards = !walkDownwards;
}

// A tract from the layer to itself reads activations as they are stored:
// one node at a time, each seeing the nodes before it anew.
void RetrovaneParadigm::ComputeNodeByNode(ULong L) noexcept {
    const ULong S = Slots();
    NetLayer& layer = layers[L];
    const std::size_t n = layer.activations.size();
    for (std::size_t k = 0; k < n; ++k) {
        double net = layer.biases[k];
        for (ULong f = 0; f < S; ++f) {
            if (!HasTract(L, f)) continue;
            const Matrix& m = layer.weights[f];
            const double* a = layers[f].activations.data();
            for (ULong s = 0; s < m.Cols(); ++s) net += m.At(static_cast<ULong>(k), s) * a[s];
        }
        layer.activations[k] = Logistic(net);
    }
}

void RetrovaneParadigm::Downsweep() {
    SettleLearning();  // a second Downsweep without an Upsweep between
    if (!sweepsResolved.value) ResolveSweeps();
    assert(SweepsMatchStorage());
    const auto O = static_cast<ULong>(layerOrder[0]);
    NetLayer& out = layers[O];
    const std::size_t n = out.activations.size();
    double* delta = out.deltas.data();
    tse = TractKernels::OutputErrors(out.activations.data(), out.targets.data(), delta, n, derivativeAddend);
    // The output biases depend on nothing the tracts below change, nor the
    // tracts on them, so they go first.
    TractKernels::LearnBiases(out.biases.data(), out.biasChanges.data(), delta, n, eta, alpha);

    // A hidden layer's biases change once for each of its tracts that
    // exists. They depend on nothing the weights do, so they may follow all
    // the rows.
    auto hiddenBiases = [this](const SweepStep& s) {
        if (s.rows != 0) TractKernels::LearnBiases(s.biases, s.biasChanges, s.deltas, s.rows, eta, alpha);
    };
    for (const SweepStep& s : downsweepSteps) {
        switch (s.kind) {
            case SweepAction::OutputPassBack:
                // Error terms passed back from the weights before their change.
                TractKernels::LearnRowsPassingBack<true>(s.weights, s.changes, s.rows, s.cols, s.sourceActivations,
                                                         s.deltas, eta, alpha, s.sourceDeltas, derivativeAddend);
                break;
            case SweepAction::HiddenInput:
                TractKernels::LearnRows(s.weights, s.changes, s.rows, s.cols, s.sourceActivations, s.deltas, eta,
                                        alpha);
                hiddenBiases(s);
                break;
            case SweepAction::HiddenInputDeferred:
                hiddenBiases(s);
                break;
            case SweepAction::HiddenSelf:
                LearnSelfTract(s.to);
                break;
            case SweepAction::HiddenPassBack:
                // From the weights just changed.
                TractKernels::LearnRowsPassingBack<false>(s.weights, s.changes, s.rows, s.cols, s.sourceActivations,
                                                          s.deltas, eta, alpha, s.sourceDeltas, derivativeAddend);
                hiddenBiases(s);
                break;
            case SweepAction::Stage:
                // Nothing reads an input layer's error terms: they keep the
                // activations its deferred tracts learn from.
                TractKernels::CopyValues(s.deltas, s.activations, s.nodes);
                break;
            default:
                break;
        }
    }
    pendingRate = eta;
    pendingMomentum = alpha;
    inputChangesPending = true;
}

// The error terms passed back overwrite the ones being read, node by node:
// only the plain order gives the same values.
void RetrovaneParadigm::LearnSelfTract(ULong H) noexcept {
    NetLayer& layer = layers[H];
    Matrix& weights = layer.weights[H];
    const ULong rows = weights.Rows();
    const ULong cols = weights.Cols();
    const double* a = layer.activations.data();
    double* delta = layer.deltas.data();
    TractKernels::LearnRows(weights.Pairs(), layer.weightChanges[H].Pairs(), rows, cols, a, delta, eta, alpha);
    if (rows != 0) TractKernels::LearnBiases(layer.biases.data(), layer.biasChanges.data(), delta, rows, eta, alpha);
    for (ULong s = 0; s < cols; ++s) {
        double sum = 0.0;
        for (ULong k = 0; k < rows; ++k) sum += weights.At(k, s) * delta[k];
        delta[s] = Slope(a[s]) * sum;
    }
}

void RetrovaneParadigm::Sweep(ULong passes) {
    for (ULong i = 0; i < passes; ++i) {
        Upsweep();
        Downsweep();
    }
}

}  // namespace Norvel
