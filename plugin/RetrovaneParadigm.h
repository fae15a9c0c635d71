#ifndef RETROVANE_RETROVANEPARADIGM_H
#define RETROVANE_RETROVANEPARADIGM_H

#include <cstdint>
#include <string>
#include <vector>

#include "NetLayer.h"
#include "Sweeps.h"
#include "norvel/Paradigm.h"

// For the rare paths of functions that a host calls for every pattern: kept
// apart, they make the common path save no registers for them.
#if defined(__GNUC__)
#define RETROVANE_OUT_OF_LINE __attribute__((noinline))
#else
#define RETROVANE_OUT_OF_LINE
#endif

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
    // A document holds two things a host does not see (Documents.cpp): the
    // last slot when it is empty, and the shape of a layer's nodes where
    // "Width" and "Height" were written without a resize.
    bool SaveNNML(IDX index, std::ostream& out) override;
    Long LoadNNML(IDX target, std::istream& in) override;

    // Every network holds at most this many bytes of storage, counted as
    // NetworkBytes does. Structural changes that would pass it are refused
    // before anything changes. The fuzz build sets a far lower bound, so
    // that documents asking for large networks are loaded only up to the
    // refusal and every execution stays cheap.
#if defined(RETROVANE_STORAGE_BOUND)
    static constexpr std::uint64_t kStorageBound = RETROVANE_STORAGE_BOUND;
#else
    static constexpr std::uint64_t kStorageBound = std::uint64_t(1) << 30;
#endif

    // Bytes of storage of a network with `slots` layer slots, `nodes` nodes
    // in all, `tracts` tracts and `tractValues` values in their blocks:
    // what its records, arrays and the steps of its sweeps hold. Saturates
    // instead of overflowing.
    static std::uint64_t NetworkBytes(std::uint64_t slots, std::uint64_t nodes, std::uint64_t tracts,
                                      std::uint64_t tractValues) noexcept;

private:
    // White-box tests read the model through this.
    friend struct RetrovaneInspector;
    struct ResizePlan;

    void RegisterCatalogue();

    // Network model and editing (Editing.cpp). Operations that may need
    // memory return whether they acted; a refusal changes nothing.
    static constexpr ULong kNoSlot = 0xFFFFFFFFu;
    bool Edit(ULong method);
    bool InsertLayerMethod();
    bool ActiveTractSlots(const IDX& active, ULong& to, ULong& from);
    void InsertTractMethod(const IDX& active);
    void DeleteTractMethod(const IDX& active);
    void DeleteLayerMethod(const IDX& active);
    void ResetAll();
    ULong InsertLayer(Long width, Long height);
    bool ResizeLayer(ULong layer, Long width, Long height);
    void ResetLayerNodes(ULong layer, bool biasesOnly);
    void ResetTract(ULong toLayer, ULong fromLayer);
    bool InsertTract(ULong toLayer, ULong fromLayer);
    void DeleteTract(ULong toLayer, ULong fromLayer);
    void InvalidateLayerOrder();

    bool PlanResize(ULong layer, std::uint64_t nodes, std::uint64_t slots, ResizePlan& plan);
    std::uint64_t ValuesAfterResize(ULong layer, std::uint64_t nodes) const noexcept;
    void CommitResize(ULong layer, Long width, Long height, ResizePlan& plan) noexcept;
    void DrawWeights(ULong toLayer, ULong fromLayer) noexcept;
    bool MethodSize(ULong method, Long& width, Long& height);
    std::uint64_t NodeTotal() const noexcept;

    // layerOrder has one entry per slot, and its size costs no division.
    ULong Slots() const noexcept { return static_cast<ULong>(layerOrder.size()); }
    ULong Nodes(ULong layer) const noexcept { return static_cast<ULong>(layers[layer].activations.size()); }
    // Both slots below Slots().
    bool HasTract(ULong toLayer, ULong fromLayer) const noexcept { return sweeps.HasTract(toLayer, fromLayer); }

    // The layer of an existing node, or null; the tract of an existing
    // connection in `tracts` (the store as Tracts() or EditTracts() gives
    // it), or null. They hold ExistsObject's conditions for the two, so that
    // the parameter operations check an object once.
    NetLayer* LayerOfNode(const IDX& node) noexcept {
        const IDX& layer = node.GetParentIndex();
        if (layer.GetType() != kTypeLayer || layer.GetIndex() >= Slots()) return nullptr;
        NetLayer& l = layers[layer.GetIndex()];
        return node.GetIndex() < l.activations.size() ? &l : nullptr;
    }
    template <typename Store>
    auto TractOfConnection(Store& tracts, const IDX& connection) const noexcept -> decltype(tracts.Find(0, 0)) {
        ULong to = 0, from = 0;
        return ConnectionSlots(connection, to, from) ? tracts.Find(to, from) : nullptr;
    }
    // Whether a connection's tract names two slots and its nodes are nodes
    // of them, the tract's slots in `to` and `from`.
    bool ConnectionSlots(const IDX& connection, ULong& to, ULong& from) const noexcept {
        const IDX& tract = connection.GetParentIndex();
        if (tract.GetType() != kTypeTract) return false;
        const IDX& toLayer = tract.GetToLayerIndex();
        const IDX& fromLayer = tract.GetFromLayerIndex();
        if (toLayer.GetType() != kTypeLayer || fromLayer.GetType() != kTypeLayer) return false;
        const ULong S = Slots();
        to = toLayer.GetIndex();
        from = fromLayer.GetIndex();
        if (to >= S || from >= S) return false;
        return connection.GetToNodeIndex() < Nodes(to) && connection.GetFromNodeIndex() < Nodes(from);
    }

    ParInfo* ResultDescriptor();
    // The parameter paths, apart so that the ones a host takes for every
    // pattern stay short.
    ParInfo* NodeParameter(ULong number, const IDX& object);
    ParInfo* GeneralParameter(ULong number);
    RETROVANE_OUT_OF_LINE ParInfo* OtherParameter(ULong number, IDX& object);
    bool SetNodeParameter(ULong number, const IDX& object, const ParInfo& value);
    RETROVANE_OUT_OF_LINE bool SetOtherParameter(ULong number, IDX& object, const ParInfo& value);

    // Documents. While one is saved or loaded (DocumentScope), the walk of
    // layers ends with the last slot even when it is empty, so that the
    // document holds the number of slots, and every slot's "Width" and
    // "Height" can be read and written, so that such a slot's element is
    // written and read back.
    class DocumentScope;
    bool inDocument = false;
    bool Walked(ULong slot) const noexcept {
        return !layers[slot].activations.empty() || (inDocument && slot + 1 == Slots());
    }
    bool HasShape(const IDX& layer) const noexcept {
        return layer.GetIndex() < Slots() && (inDocument || !layers[layer.GetIndex()].activations.empty());
    }
    void DocumentShape(const NetLayer& layer, Long& width, Long& height) const noexcept;

    IDX FirstObject(ULong type, IDX& parent);
    void StepObject(IDX& index);
    // Enumeration helpers: the slots a connection's parent tract names.
    static ULong ToSlot(const IDX& tract) noexcept { return tract.GetToLayerIndex().GetIndex(); }
    static ULong FromSlot(const IDX& tract) noexcept { return tract.GetFromLayerIndex().GetIndex(); }

    // The layer order and the learning methods (Learning.cpp); the sweeps
    // themselves are the engine's.
    bool PrepareLayerOrder() { return layerOrderValid || OrderLayers(); }
    bool OrderLayers();
    bool AssignRoles();
    void AssignDepths(ULong layer, Long depth);
    void FillLayerOrder();
    bool EveryComputingLayerPlaced() const noexcept;
    void Upsweep() { sweeps.Upsweep(layers); }
    void Downsweep() { tse = sweeps.Downsweep(layers, {eta, alpha, derivativeAddend}); }
    // Out of line, so that the dispatch of the one-pass methods, called for
    // every pattern, saves no registers for its loop.
    RETROVANE_OUT_OF_LINE void Sweep(ULong passes);

    double RandomValue() noexcept { return (nnrand(2) - 1.0) * initWeights; }

    std::vector<NetLayer> layers;
    // The tracts and how the network learns fast: every weight is reached
    // through it.
    Sweeps sweeps;
    Long epochs;
    double tseSetting;
    double eta;
    double alpha;
    double initWeights;
    double derivativeAddend;
    std::vector<Long> layerOrder;
    bool layerOrderValid;
    double tse;
};

}  // namespace Norvel

#endif
