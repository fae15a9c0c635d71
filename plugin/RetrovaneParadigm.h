#ifndef RETROVANE_RETROVANEPARADIGM_H
#define RETROVANE_RETROVANEPARADIGM_H

#include <cstdint>
#include <string>
#include <vector>

#include "NetLayer.h"
#include "norvel/Paradigm.h"

namespace Norvel {

// A multi-layer network of logistic units joined by full weight matrices
// (tracts), trained one pattern at a time by back-propagation with momentum.
class RetrovaneParadigm final : public Paradigm {
public:
    // General object list: methods 0 to 10, then parameters 11 to 15.
    enum GeneralEntry : ULong {
        kInsertLayer = 0,
        kResizeLayer = 1,
        kResetLayerNodes = 2,
        kResetTractConn = 3,
        kSweep = 4,
        kUpsweep = 5,
        kDownsweep = 6,
        kInsertTract = 7,
        kDeleteTract = 8,
        kDeleteLayer = 9,
        kResetAll = 10,
        kEpochs = 11,
        kTSE = 12,
        kEta = 13,
        kAlpha = 14,
        kInitWts = 15,
    };
    enum LayerEntry : ULong { kWidth = 0, kHeight = 1 };
    enum NodeEntry : ULong { kAct = 0, kNet = 1, kTarget = 2, kBias = 3, kClamped = 4, kDeactivated = 5 };
    enum ConnectionEntry : ULong { kWeight = 0 };

    RetrovaneParadigm();
    RetrovaneParadigm(const RetrovaneParadigm&) = default;
    RetrovaneParadigm& operator=(const RetrovaneParadigm&) = default;
    ~RetrovaneParadigm() override;

    bool SetParameter(ULong number, IDX object, ParInfo* value) override;
    ParInfo* GetParameter(ULong number, IDX object) override;
    bool CanExecuteMethod(ULong method, const IDX& object) override;
    bool ExecuteMethod(ULong method, const IDX& object) override;
    std::string GetParadigmName() override;
    bool IsEndObject(IDX& index) override;
    void NextObject(IDX& index) override;
    IDX GetFirstObject(ULong type, IDX& parent) override;
    bool ExistsObject(IDX& index) override;
    ULong ImplementsWhichObject() override;
    void GetPattern(IDX& layer, PatternSet& pattern) override;
    void SetPattern(IDX& layer, PatternSet& pattern) override;

    // Every network holds at most this many bytes of storage, counted as
    // NetworkBytes does. Structural changes that would pass it are refused
    // before anything changes.
    static constexpr std::uint64_t kStorageBound = std::uint64_t(1) << 30;

    // Bytes of storage of a network with `slots` layer slots, `nodes` nodes
    // in all and `tractValues` values in the blocks of its weight and weight
    // change matrices; saturates instead of overflowing.
    static std::uint64_t NetworkBytes(std::uint64_t slots, std::uint64_t nodes, std::uint64_t tractValues) noexcept;

private:
    // White-box tests read the model through this.
    friend struct RetrovaneInspector;
    struct ResizePlan;

    void RegisterCatalogue();

    // Network model and editing. Operations that may need memory return
    // whether they acted; a refusal changes nothing.
    static constexpr ULong kNoSlot = 0xFFFFFFFFu;
    ULong InsertLayer(Long width, Long height);
    bool ResizeLayer(ULong layer, Long width, Long height);
    void ResetLayerNodes(ULong layer, bool biasesOnly);
    void ResetTract(ULong toLayer, ULong fromLayer);
    bool InsertTract(ULong toLayer, ULong fromLayer);
    void DeleteTract(ULong toLayer, ULong fromLayer);
    void InvalidateLayerOrder();

    bool PlanResize(ULong layer, std::uint64_t nodes, std::uint64_t slots, ResizePlan& plan);
    void CommitResize(ULong layer, Long width, Long height, ResizePlan& plan) noexcept;
    void ReshapeTract(ULong toLayer, ULong fromLayer, Matrix&& weights, Matrix&& changes) noexcept;
    void DrawWeights(ULong toLayer, ULong fromLayer) noexcept;
    bool MethodSize(ULong method, Long& width, Long& height);
    std::uint64_t NodeTotal() const noexcept;
    std::uint64_t CountTractValues() const noexcept;

    // layerOrder has one entry per slot, and its size costs no division.
    ULong Slots() const noexcept { return static_cast<ULong>(layerOrder.size()); }
    ULong Nodes(ULong layer) const noexcept { return static_cast<ULong>(layers[layer].activations.size()); }
    // Both slots below Slots().
    bool HasTract(ULong toLayer, ULong fromLayer) const noexcept { return layers[toLayer].weights[fromLayer].HasRows(); }

    // The layer of an existing node, or null; the weight of an existing
    // connection, or null. They hold ExistsObject's conditions for the two,
    // so that the parameter operations check an object once.
    NetLayer* LayerOfNode(const IDX& node) noexcept {
        const IDX& layer = node.GetParentIndex();
        if (layer.GetType() != kTypeLayer || layer.GetIndex() >= Slots()) return nullptr;
        NetLayer& l = layers[layer.GetIndex()];
        return node.GetIndex() < l.activations.size() ? &l : nullptr;
    }
    double* WeightOf(const IDX& connection) noexcept {
        const IDX& tract = connection.GetParentIndex();
        if (tract.GetType() != kTypeTract) return nullptr;
        const IDX& to = tract.GetToLayerIndex();
        const IDX& from = tract.GetFromLayerIndex();
        if (to.GetType() != kTypeLayer || from.GetType() != kTypeLayer) return nullptr;
        const ULong S = Slots();
        const ULong t = to.GetIndex();
        const ULong f = from.GetIndex();
        if (t >= S || f >= S || !HasTract(t, f)) return nullptr;
        if (connection.GetToNodeIndex() >= Nodes(t) || connection.GetFromNodeIndex() >= Nodes(f)) return nullptr;
        return &layers[t].weights[f].At(connection.GetToNodeIndex(), connection.GetFromNodeIndex());
    }

    ParInfo* ResultDescriptor();

    IDX FirstObject(ULong type, IDX& parent);
    void StepObject(IDX& index);
    // Enumeration helpers: the slots a connection's parent tract names.
    static ULong ToSlot(const IDX& tract) noexcept { return tract.GetToLayerIndex().GetIndex(); }
    static ULong FromSlot(const IDX& tract) noexcept { return tract.GetFromLayerIndex().GetIndex(); }

    // Propagation and learning.
    bool PrepareLayerOrder() { return layerOrderValid || OrderLayers(); }
    bool OrderLayers();
    void AssignDepths(ULong layer, Long depth);
    void FillLayerOrder();
    void Upsweep();
    void Downsweep();
    void Sweep(ULong passes);
    void PlanSweeps();
    bool DefersInputTracts(ULong layer, ULong position) const noexcept;
    void ComputeNodeByNode(ULong layer) noexcept;
    void ResolveSweeps() noexcept;
    bool SweepsMatchStorage() noexcept;
    void LearnSelfTract(ULong hidden) noexcept;
    void ApplyInputChanges() noexcept;
    // Makes the changes a Downsweep left to the next Upsweep, so that the
    // tracts hold what the learning rule says they hold.
    void SettleLearning() noexcept {
        if (inputChangesPending) ApplyInputChanges();
    }
    double Slope(double activation) const noexcept { return (1.0 - activation) * activation + derivativeAddend; }

    double RandomValue() noexcept { return (nnrand(2) - 1.0) * initWeights; }

    std::vector<NetLayer> layers;
    Long epochs;
    double tseSetting;
    double eta;
    double alpha;
    double initWeights;
    double derivativeAddend;
    std::vector<Long> layerOrder;
    bool layerOrderValid;
    double tse;
    // Values held by all weight and weight change blocks, kept up by every
    // change of a tract's shape so that the storage bound costs no walk.
    std::uint64_t tractValues = 0;
    // One step of a sweep: what it does, and the tract (to, from) or the
    // layer (to) it does it on.
    enum class SweepAction : ULong {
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
    struct SweepStep {
        SweepAction kind;
        ULong to;
        ULong from;
        // Where its values lie, filled in by ResolveSweeps: the tract's
        // blocks and shape, the arrays of layer `to` and of layer `from`.
        double* weights = nullptr;
        double* changes = nullptr;
        ULong rows = 0;
        ULong cols = 0;
        std::size_t nodes = 0;
        double* activations = nullptr;
        double* deltas = nullptr;
        double* biases = nullptr;
        double* biasChanges = nullptr;
        const double* sourceActivations = nullptr;
        double* sourceDeltas = nullptr;
    };
    std::vector<SweepStep> upsweepSteps;
    std::vector<SweepStep> downsweepSteps;
    // Whether the steps' storage is this paradigm's storage as it is now.
    // Every edit may move arrays, and a copy would hold the original's
    // pointers: an edit clears it, and a copy never has it.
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
    ResolvedFlag sweepsResolved;
    SweepStep Located(const SweepStep& step) noexcept;
    // Tracts from input layers whose last changes wait for the next Upsweep,
    // with the rate and momentum they are made with.
    bool inputChangesPending = false;
    double pendingRate = 0.0;
    double pendingMomentum = 0.0;
    // The direction of the next Upsweep's walk over those tracts' rows.
    bool walkDownwards = false;
    // Whether the largest walk goes through the AVX kernel: the processor
    // has it. Same values either way.
    bool avxKernels = false;
};

}  // namespace Norvel

#endif
