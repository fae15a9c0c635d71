#ifndef RETROVANE_SWEEPS_H
#define RETROVANE_SWEEPS_H

#include <cstddef>
#include <vector>

#include "NetLayer.h"
#include "TractStore.h"
#include "TractView.h"
#include "norvel/NorvelTypes.h"

namespace Norvel {

// The learning engine: how a network's sweeps run fast. It holds the
// network's tracts, the steps of both sweeps worked out from the layer order,
// where each step's arrays lie, and the weight changes of the tracts from
// input layers that a Downsweep leaves to the next Upsweep.
//
// Two rules make the deferral safe, and this class keeps both. A weight is
// read only after the waiting changes are made: the tracts are reached only
// through Tracts() and EditTracts(), which make them first. The steps'
// pointers are used only while they name the storage as it is: an edit goes
// through EditTracts() or Invalidate(), after which the next sweep resolves
// them again; a copy never takes them over.
class Sweeps {
public:
    // The learning rule's settings for a Downsweep.
    struct Rule {
        double eta;
        double alpha;
        double slopeAddend;
    };

    Sweeps();

    // The shape of the network, which learning never changes. Slots below
    // the store's Slots().
    bool HasTract(ULong to, ULong from) const noexcept { return tracts_.Find(to, from) != nullptr; }
    ULong Slots() const noexcept { return tracts_.Slots(); }
    // The first from-slot at or after `from` with a tract into `to`, or Slots().
    ULong NextFrom(ULong to, ULong from) const noexcept {
        const TractStore::Entry* e = tracts_.FirstFrom(to, from);
        return e == nullptr ? Slots() : e->from;
    }
    ULong Rows(ULong to, ULong from) const noexcept { return tracts_.Find(to, from)->Rows(); }
    ULong Cols(ULong to, ULong from) const noexcept { return tracts_.Find(to, from)->Cols(); }
    std::uint64_t TractValues() const noexcept { return tracts_.Values(); }
    std::uint64_t TractCount() const noexcept { return tracts_.Count(); }

    // The tracts with every waiting change made, for reading.
    const TractStore& Tracts(std::vector<NetLayer>& layers) noexcept {
        Settle(layers);
        return tracts_;
    }
    // The same for writing: any edit, which may move arrays, and a weight
    // written in place. The steps resolve again before the next sweep.
    TractStore& EditTracts(std::vector<NetLayer>& layers) noexcept {
        Invalidate(layers);
        return tracts_;
    }
    // Before an edit of the layers' node arrays.
    void Invalidate(std::vector<NetLayer>& layers) noexcept {
        Settle(layers);
        resolved_.value = false;
    }
    // Makes the changes a Downsweep left to the next Upsweep.
    void Settle(std::vector<NetLayer>& layers) noexcept {
        if (pending_) ApplyInputChanges(layers);
    }

    // Works out the steps for layers whose roles are set, in `order` (one
    // entry per slot, the output layer first). May throw std::bad_alloc.
    void Plan(const std::vector<NetLayer>& layers, const std::vector<Long>& order);
    void Upsweep(std::vector<NetLayer>& layers) noexcept;
    // Returns the sum of the output layer's squared errors.
    double Downsweep(std::vector<NetLayer>& layers, const Rule& rule) noexcept;

    // The storage of one step: a plan holds at most one per tract and one
    // per layer slot in each sweep.
    static std::size_t StepBytes() noexcept;

    // Whether the largest walks go through the AVX kernel: the processor has
    // it. Same values either way; tests switch it off.
    bool AvxKernels() const noexcept { return avxKernels_; }
    void UseAvxKernels(bool on) noexcept { avxKernels_ = on; }

private:
    // One step of a sweep: what it does, and the tract (to, from) or the
    // layer (to) it does it on.
    enum class Action : ULong {
        NetFromBias,          // net inputs: biases plus this tract's terms
        Net,                  // net inputs: plus this tract's terms
        LearnNetFromBias,     // as NetFromBias, after the waiting changes
        LearnNet,             // as Net, after the waiting changes
        Activations,          // the layer's only tract: NetFromBias, then Activate
        LearnActivations,     // the same after the waiting changes
        LearnRows,            // the waiting changes alone
        NodeByNode,           // a layer with a tract to itself
        Activate,             // activations from the net inputs
        OutputPassBack,       // output tract from a computing layer
        HiddenInput,          // hidden tract from an input layer
        HiddenInputDeferred,  // the same, its changes left to the Upsweep
        HiddenSelf,           // hidden layer's tract to itself
        HiddenPassBack,       // hidden tract from a computing layer
        Stage,                // an input's activations kept for its tracts
    };
    struct Step {
        Action kind;
        ULong to;
        ULong from;
        // Where its values lie, filled in by Resolve: the tract's blocks
        // (no rows when it does not exist), the arrays of layer `to` and of
        // layer `from`.
        TractView tract = {nullptr, nullptr, 0, 0};
        std::size_t nodes = 0;
        double* activations = nullptr;
        // An input layer's error-term array holds the copies of its
        // activations that its deferred tracts learn from (Stage): nothing
        // else reads an input layer's error terms.
        double* deltas = nullptr;
        double* biases = nullptr;
        double* biasChanges = nullptr;
        const double* sourceActivations = nullptr;
        double* sourceDeltas = nullptr;
    };
    // Whether the steps' pointers name this engine's storage as it is now. A
    // copy would hold the original's pointers: a copy never has it.
    class ResolvedFlag {
    public:
        ResolvedFlag() = default;
        ResolvedFlag(const ResolvedFlag&) noexcept {}
        ResolvedFlag& operator=(const ResolvedFlag&) noexcept {
            value = false;
            return *this;
        }
        bool value = false;
    };

    void PlanUpsweep(const std::vector<NetLayer>& layers, const std::vector<Long>& order);
    void PlanLayerUpsweep(const std::vector<NetLayer>& layers, ULong to, bool deferred);
    void PlanDownsweep(const std::vector<NetLayer>& layers, const std::vector<Long>& order);
    bool DefersInputTracts(const std::vector<Long>& order, ULong layer, ULong position) const noexcept;
    Step Located(std::vector<NetLayer>& layers, const Step& step) noexcept;
    void Resolve(std::vector<NetLayer>& layers) noexcept {
        if (resolved_.value) return;
        for (Step& step : upsweep_) step = Located(layers, step);
        for (Step& step : downsweep_) step = Located(layers, step);
        resolved_.value = true;
    }
    bool MatchesStorage(std::vector<NetLayer>& layers) noexcept;
    void ApplyInputChanges(std::vector<NetLayer>& layers) noexcept;
    void ComputeNodeByNode(std::vector<NetLayer>& layers, ULong layer) noexcept;
    void LearnSelfTract(std::vector<NetLayer>& layers, ULong hidden, const Rule& rule) noexcept;

    TractStore tracts_;
    ULong output_ = 0;
    std::vector<Step> upsweep_;
    std::vector<Step> downsweep_;
    ResolvedFlag resolved_;
    // Whether tracts from input layers wait for the next Upsweep to make
    // their last changes, and the rate and momentum they make them with.
    bool pending_ = false;
    double pendingRate_ = 0.0;
    double pendingMomentum_ = 0.0;
    // The direction of the next Upsweep's walk over those tracts' rows.
    bool walkDownwards_ = false;
    bool avxKernels_ = false;
};

}  // namespace Norvel

#endif
