#include "Sweeps.h"

#include <cassert>
#include <type_traits>

#include "Logistic.h"
#include "TractKernels.h"

// Every sum and product below is evaluated in the order the learning rule
// gives it, one rounding per operation: no reassociation, no fused
// multiply-add (the build forbids contraction), no extended precision. The
// speed comes from the order of the loops, never from the order of the
// arithmetic: several net inputs are summed side by side, each still adding
// its terms in ascending order, and the sums passed back are gathered row by
// row, each still in ascending order of the rows.

namespace Norvel {

Sweeps::Sweeps() : avxKernels_(TractKernels::AvxKernelsAvailable()) {}

std::size_t Sweeps::StepBytes() noexcept { return sizeof(Step); }

// A tract from an input layer into L learns in the Downsweep from values that
// stay put until the next Upsweep: L's error terms, the rate and momentum,
// and the input's activations (kept aside). Its changes can therefore wait
// for the next Upsweep, which makes them in the same walk over the matrix
// that computes the net inputs from the changed weights, instead of walking
// the largest matrices of a net twice. Whatever reads or changes a tract, or
// the structure, first applies them (Settle). L must be the output layer, or
// a hidden layer whose error terms no later stage of the Downsweep rewrites:
// no layer at its position or after it has a tract from it (its own tract to
// itself included).
bool Sweeps::DefersInputTracts(const std::vector<Long>& order, ULong L, ULong position) const noexcept {
    if (position == 0) return true;
    const auto S = static_cast<ULong>(order.size());
    for (ULong q = position; q < S; ++q) {
        const Long X = order[q];
        if (X >= 0 && HasTract(static_cast<ULong>(X), L)) return false;
    }
    return true;
}

// The walk of both sweeps over the tracts, in the order the learning rule
// visits them, worked out once with the layer order: a sweep then follows the
// steps instead of searching every pair of slots for a tract. A step names
// slots, not storage, so resizes leave it valid; one whose tract has lost its
// rows to a resize does nothing, as that tract no longer exists. The one
// exception: an input slot without nodes gets no Stage step, so filling such
// a slot plans the steps again (Resize Layer invalidates the order).
void Sweeps::Plan(const std::vector<NetLayer>& layers, const std::vector<Long>& order) {
    upsweep_.clear();
    downsweep_.clear();
    resolved_.value = false;
    // At most a step per tract and one per computing layer up, and a step
    // per tract and one per input layer with nodes down.
    const auto tracts = static_cast<std::size_t>(tracts_.Count());
    std::size_t computing = 0;
    std::size_t inputs = 0;
    for (const NetLayer& layer : layers) {
        if (layer.role != Input) {
            ++computing;
        } else if (!layer.activations.empty()) {
            ++inputs;
        }
    }
    upsweep_.reserve(tracts + computing);
    downsweep_.reserve(tracts + inputs);
    PlanUpsweep(layers, order);
    PlanDownsweep(layers, order);
}

void Sweeps::PlanUpsweep(const std::vector<NetLayer>& layers, const std::vector<Long>& order) {
    for (auto p = static_cast<ULong>(order.size()); p-- > 0;) {
        const Long L = order[p];
        if (L < 0 || layers[static_cast<std::size_t>(L)].role == Input) continue;
        const auto to = static_cast<ULong>(L);
        PlanLayerUpsweep(layers, to, DefersInputTracts(order, to, p));
    }
}

// The Upsweep's steps for one computing layer.
void Sweeps::PlanLayerUpsweep(const std::vector<NetLayer>& layers, ULong to, bool deferred) {
    const TractStore::Incoming& into = tracts_.Into(to);
    if (HasTract(to, to)) {
        for (const TractStore::Entry& e : into) {
            if (deferred && layers[e.from].role == Input) upsweep_.push_back({Action::LearnRows, to, e.from});
        }
        upsweep_.push_back({Action::NodeByNode, to, to});
        return;
    }
    const std::size_t begin = upsweep_.size();
    for (const TractStore::Entry& e : into) {
        const bool learn = deferred && layers[e.from].role == Input;
        const bool first = upsweep_.size() == begin;
        const Action kind = learn ? (first ? Action::LearnNetFromBias : Action::LearnNet)
                                  : (first ? Action::NetFromBias : Action::Net);
        upsweep_.push_back({kind, to, e.from});
    }
    if (upsweep_.size() == begin + 1) {
        // One tract: its net inputs become activations as they are summed.
        Step& only = upsweep_.back();
        only.kind = only.kind == Action::LearnNetFromBias ? Action::LearnActivations : Action::Activations;
    } else {
        upsweep_.push_back({Action::Activate, to, to});
    }
}

void Sweeps::PlanDownsweep(const std::vector<NetLayer>& layers, const std::vector<Long>& order) {
    const auto S = static_cast<ULong>(order.size());
    output_ = static_cast<ULong>(order[0]);
    for (const TractStore::Entry& e : tracts_.Into(output_)) {
        if (layers[e.from].role != Input) downsweep_.push_back({Action::OutputPassBack, output_, e.from});
    }
    for (ULong p = 1; p + 1 < S; ++p) {
        const Long H = order[p];
        if (H < 0) continue;
        const auto to = static_cast<ULong>(H);
        const bool deferred = DefersInputTracts(order, to, p);
        for (const TractStore::Entry& e : tracts_.Into(to)) {
            Action kind = Action::HiddenPassBack;
            if (layers[e.from].role == Input) {
                kind = deferred ? Action::HiddenInputDeferred : Action::HiddenInput;
            } else if (e.from == to) {
                kind = Action::HiddenSelf;
            }
            downsweep_.push_back({kind, to, e.from});
        }
    }
    // An input layer without nodes has nothing to keep.
    for (ULong i = 0; i < S; ++i) {
        if (layers[i].role == Input && !layers[i].activations.empty()) downsweep_.push_back({Action::Stage, i, i});
    }
}

// Where a step's values lie now.
Sweeps::Step Sweeps::Located(std::vector<NetLayer>& layers, const Step& step) noexcept {
    NetLayer& layer = layers[step.to];
    NetLayer& source = layers[step.from];
    Tract* tract = tracts_.Find(step.to, step.from);
    Step at = step;
    at.tract = tract != nullptr ? tract->View() : TractView{nullptr, nullptr, 0, 0};
    at.nodes = layer.activations.size();
    at.activations = layer.activations.data();
    at.deltas = layer.deltas.data();
    at.biases = layer.biases.data();
    at.biasChanges = layer.biasChanges.data();
    at.sourceActivations = source.activations.data();
    at.sourceDeltas = source.deltas.data();
    return at;
}

// Whether resolved steps still name the arrays they were resolved from:
// checked wherever they are used, in builds with assertions.
bool Sweeps::MatchesStorage(std::vector<NetLayer>& layers) noexcept {
    auto matches = [&](const Step& step) {
        const Step at = Located(layers, step);
        return step.tract.weights == at.tract.weights && step.tract.changes == at.tract.changes &&
               step.tract.rows == at.tract.rows && step.tract.cols == at.tract.cols && step.nodes == at.nodes &&
               step.activations == at.activations && step.deltas == at.deltas && step.biases == at.biases &&
               step.biasChanges == at.biasChanges && step.sourceActivations == at.sourceActivations &&
               step.sourceDeltas == at.sourceDeltas;
    };
    for (const Step& step : upsweep_) {
        if (!matches(step)) return false;
    }
    for (const Step& step : downsweep_) {
        if (!matches(step)) return false;
    }
    return true;
}

void Sweeps::ApplyInputChanges(std::vector<NetLayer>& layers) noexcept {
    Resolve(layers);
    assert(MatchesStorage(layers));
    for (const Step& s : upsweep_) {
        const Action k = s.kind;
        if (k == Action::LearnNetFromBias || k == Action::LearnNet || k == Action::LearnActivations ||
            k == Action::LearnRows) {
            TractKernels::LearnRows(s.tract, {s.sourceDeltas, s.deltas, pendingRate_, pendingMomentum_});
        }
    }
    pending_ = false;
}

void Sweeps::Upsweep(std::vector<NetLayer>& layers) noexcept {
    Resolve(layers);
    assert(MatchesStorage(layers));
    const bool learn = pending_;
    const double rate = pendingRate_;
    const double momentum = pendingMomentum_;
    const bool downwards = walkDownwards_;
    const bool avx = avxKernels_;
    // A tract's net inputs: learning first when its changes wait, starting
    // at the biases for the layer's first tract; activated at once when it
    // is the layer's only one.
    auto netInputs = [&](const Step& s, bool fromBias, bool deferred, auto activate) {
        constexpr bool kActivate = decltype(activate)::value;
        // A tract has a row for every node of its layer: the rows' activations are all of them.
        assert(!kActivate || s.tract.rows == 0 || s.tract.rows == s.nodes);
        const double* start = fromBias ? s.biases : s.activations;
        if (s.tract.rows == 0) {
            // The tract is gone: the net inputs still start at the biases.
            if (fromBias) TractKernels::CopyValues(s.activations, start, s.nodes);
            if (kActivate) LogisticInPlace(s.activations, s.nodes);
        } else if (learn && deferred) {
            TractKernels::LearnRowsAndAddNetInputs<kActivate>(s.tract, {s.sourceDeltas, s.deltas, rate, momentum},
                                                              s.sourceActivations, start, s.activations, downwards,
                                                              avx);
        } else {
            TractKernels::AddNetInputs<kActivate>(s.tract, s.sourceActivations, start, s.activations);
        }
    };
    using Sum = std::false_type;
    using Activate = std::true_type;
    for (const Step& s : upsweep_) {
        switch (s.kind) {
            case Action::Activations: netInputs(s, true, false, Activate()); break;
            case Action::LearnActivations: netInputs(s, true, true, Activate()); break;
            case Action::NetFromBias: netInputs(s, true, false, Sum()); break;
            case Action::Net: netInputs(s, false, false, Sum()); break;
            case Action::LearnNetFromBias: netInputs(s, true, true, Sum()); break;
            case Action::LearnNet: netInputs(s, false, true, Sum()); break;
            case Action::Activate: LogisticInPlace(s.activations, s.nodes); break;
            case Action::LearnRows:
                if (learn) TractKernels::LearnRows(s.tract, {s.sourceDeltas, s.deltas, rate, momentum});
                break;
            case Action::NodeByNode: ComputeNodeByNode(layers, s.to); break;
            default: break;
        }
    }
    pending_ = false;
    walkDownwards_ = !walkDownwards_;
}

// A tract from the layer to itself reads activations as they are stored:
// one node at a time, each seeing the nodes before it anew.
void Sweeps::ComputeNodeByNode(std::vector<NetLayer>& layers, ULong L) noexcept {
    NetLayer& layer = layers[L];
    const std::size_t n = layer.activations.size();
    for (std::size_t k = 0; k < n; ++k) {
        double net = layer.biases[k];
        for (const TractStore::Entry& e : tracts_.Into(L)) {
            const Tract& m = e.tract;
            const double* a = layers[e.from].activations.data();
            for (ULong s = 0; s < m.Cols(); ++s) net += m.Weight(static_cast<ULong>(k), s) * a[s];
        }
        layer.activations[k] = Logistic(net);
    }
}

double Sweeps::Downsweep(std::vector<NetLayer>& layers, const Rule& rule) noexcept {
    Settle(layers);  // a second Downsweep without an Upsweep between
    Resolve(layers);
    assert(MatchesStorage(layers));
    const double eta = rule.eta;
    const double alpha = rule.alpha;
    NetLayer& out = layers[output_];
    const std::size_t n = out.activations.size();
    double* delta = out.deltas.data();
    const double tse = TractKernels::OutputErrors(out.activations.data(), out.targets.data(), delta, n,
                                                  rule.slopeAddend);
    // The output biases depend on nothing the tracts below change, nor the
    // tracts on them, so they go first.
    TractKernels::LearnBiases(out.biases.data(), out.biasChanges.data(), delta, n, eta, alpha);

    // A hidden layer's biases change once for each of its tracts that
    // exists. They depend on nothing the weights do, so they may follow all
    // the rows.
    auto hiddenBiases = [&](const Step& s) {
        if (s.tract.rows != 0) TractKernels::LearnBiases(s.biases, s.biasChanges, s.deltas, s.tract.rows, eta, alpha);
    };
    for (const Step& s : downsweep_) {
        switch (s.kind) {
            case Action::OutputPassBack:
                // Error terms passed back from the weights before their change.
                TractKernels::LearnRowsPassingBack<true>(s.tract, {s.sourceActivations, s.deltas, eta, alpha},
                                                         s.sourceDeltas, rule.slopeAddend);
                break;
            case Action::HiddenInput:
                TractKernels::LearnRows(s.tract, {s.sourceActivations, s.deltas, eta, alpha});
                hiddenBiases(s);
                break;
            case Action::HiddenInputDeferred:
                hiddenBiases(s);
                break;
            case Action::HiddenSelf:
                LearnSelfTract(layers, s.to, rule);
                break;
            case Action::HiddenPassBack:
                // From the weights just changed.
                TractKernels::LearnRowsPassingBack<false>(s.tract, {s.sourceActivations, s.deltas, eta, alpha},
                                                          s.sourceDeltas, rule.slopeAddend);
                hiddenBiases(s);
                break;
            case Action::Stage:
                // The copies the deferred tracts learn from (see Step::deltas).
                TractKernels::CopyValues(s.deltas, s.activations, s.nodes);
                break;
            default:
                break;
        }
    }
    pendingRate_ = eta;
    pendingMomentum_ = alpha;
    pending_ = true;
    return tse;
}

// The error terms passed back overwrite the ones being read, node by node:
// only the plain order gives the same values.
void Sweeps::LearnSelfTract(std::vector<NetLayer>& layers, ULong H, const Rule& rule) noexcept {
    Tract* tract = tracts_.Find(H, H);
    if (tract == nullptr) return;  // lost to a resize
    NetLayer& layer = layers[H];
    const ULong rows = tract->Rows();
    const ULong cols = tract->Cols();
    const double* a = layer.activations.data();
    double* delta = layer.deltas.data();
    TractKernels::LearnRows(tract->View(), {a, delta, rule.eta, rule.alpha});
    if (rows != 0) {
        TractKernels::LearnBiases(layer.biases.data(), layer.biasChanges.data(), delta, rows, rule.eta, rule.alpha);
    }
    for (ULong s = 0; s < cols; ++s) {
        double sum = 0.0;
        for (ULong k = 0; k < rows; ++k) sum += tract->Weight(k, s) * delta[k];
        delta[s] = LogisticSlope(a[s], rule.slopeAddend) * sum;
    }
}

}  // namespace Norvel
