#ifndef TOPOVANE_TOPOVANEPARADIGM_H
#define TOPOVANE_TOPOVANEPARADIGM_H

#include <cstdint>
#include <string>
#include <vector>

#include "MapLayer.h"
#include "norvel/Paradigm.h"

namespace Norvel {

// A self-organising map: layers of Width × Height nodes in slots; an input
// layer has no tract into it, a map layer has one, from an input layer,
// whose weights are the map's codebook. It learns one pattern at a time, by
// the online rule of Kohonen's maps with a Gaussian neighbourhood, on a
// rectangular or a hexagonal grid.
class TopovaneParadigm final : public Paradigm {
public:
    // General object list: methods 0 to 8, then parameters 9 to 18.
    enum GeneralEntry : ULong {
        kInsertLayer = 0,
        kResizeLayer = 1,
        kInsertTract = 2,
        kDeleteTract = 3,
        kDeleteLayer = 4,
        kResetAll = 5,
        kUpsweep = 6,
        kDownsweep = 7,
        kSweep = 8,
        kRate = 9,
        kRateEnd = 10,
        kRadius = 11,
        kRadiusEnd = 12,
        kSteps = 13,
        kStep = 14,
        kTopology = 15,
        kInitWts = 16,
        kTSE = 17,
        kTopoError = 18,
    };
    static constexpr ULong kMethodCount = 9;
    enum LayerEntry : ULong { kWidth = 0, kHeight = 1 };
    enum NodeEntry : ULong { kAct = 0, kDistance = 1 };
    enum ConnectionEntry : ULong { kWeight = 0 };
    enum Topology : Long { kRectangular = 0, kHexagonal = 1 };

    // The sides a layer may have.
    static constexpr Long kMaxSide = 1000;

    TopovaneParadigm();
    TopovaneParadigm(const TopovaneParadigm&) = default;
    TopovaneParadigm& operator=(const TopovaneParadigm&) = default;
    ~TopovaneParadigm() override = default;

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
    // before anything is obtained.
#if defined(TOPOVANE_STORAGE_BOUND)
    static constexpr std::uint64_t kStorageBound = TOPOVANE_STORAGE_BOUND;
#else
    static constexpr std::uint64_t kStorageBound = std::uint64_t(1) << 30;
#endif
    // Bytes of a network of `slots` slots, `nodes` nodes in all and
    // `weights` codebook values in all; saturates instead of overflowing.
    static std::uint64_t NetworkBytes(std::uint64_t slots, std::uint64_t nodes, std::uint64_t weights) noexcept;

    // The learning rate and the neighbourhood's σ of the schedule at step
    // t of T: f = min(t / T, 1), 0 when T is 0.
    static double ScheduleFraction(Long t, Long T) noexcept;
    // The grid position of node i of a layer `width` wide, and of the unit
    // in row r, column c.
    static void GridPosition(ULong i, Long width, Long topology, double& x, double& y) noexcept;
    static void CellPosition(ULong r, ULong c, Long topology, double& x, double& y) noexcept {
        // Half the square root of 3: the rows of a hexagonal grid lie this
        // far apart, so that all six neighbours of a unit are at distance 1.
        constexpr double kRowPitch = 0.86602540378443864676;
        if (topology == kHexagonal) {
            x = static_cast<double>(c) + ((r & 1u) != 0 ? 0.5 : 0.0);
            y = static_cast<double>(r) * kRowPitch;
        } else {
            x = static_cast<double>(c);
            y = static_cast<double>(r);
        }
    }

private:
    friend struct TopovaneInspector;
    static constexpr ULong kNoSlot = 0xFFFFFFFFu;

    void RegisterCatalogue();

    // Editing (Editing.cpp). Refusals change nothing.
    bool Edit(ULong method);
    bool InsertLayerMethod();
    bool ResizeLayerMethod();
    void InsertTractMethod(const IDX& active);
    void DeleteTractMethod(const IDX& active);
    void DeleteLayerMethod(const IDX& active);
    void ResetAll();
    bool MethodSize(ULong method, Long& width, Long& height);
    std::uint64_t NodeTotal() const noexcept;
    std::uint64_t WeightTotal() const noexcept;
    bool WithinBound(std::uint64_t slots, std::uint64_t nodes, std::uint64_t weights) const noexcept {
        return NetworkBytes(slots, nodes, weights) <= kStorageBound;
    }
    void DrawCodebook(MapLayer& map) noexcept;

    // Learning (Learning.cpp).
    bool FindMap(ULong& map, ULong& input) const noexcept;
    void Upsweep(ULong map, ULong input) noexcept;
    void Downsweep(ULong map, ULong input) noexcept;
    // The neighbourhood's factors for the winner and σ, in map.factors.
    void FillFactors(MapLayer& map, ULong winner, double sigma) const noexcept;
    double Sigma() const noexcept;

    ULong Slots() const noexcept { return static_cast<ULong>(layers.size()); }
    bool InUse(ULong slot) const noexcept { return slot < Slots() && layers[slot].InUse(); }
    // Both slots below Slots().
    bool HasTract(ULong to, ULong from) const noexcept { return layers[to].source == from; }
    bool TractSlots(const IDX& tract, ULong& to, ULong& from) const noexcept;
    MapLayer* LayerOfNode(const IDX& node) noexcept;
    MapLayer* LayerOfConnection(const IDX& connection) noexcept;

    ParInfo* ResultDescriptor();
    ParInfo* GeneralParameter(ULong number);
    bool SetGeneralParameter(ULong number, const ParInfo& value);

    double RandomValue() noexcept { return (nnrand(2) - 1.0) * initWeights; }

    std::vector<MapLayer> layers;
    double rate = 0.5;
    double rateEnd = 0.02;
    double radius = 3.0;
    double radiusEnd = 0.5;
    Long steps = 10000;
    Long step = 0;
    Long topology = kRectangular;
    double initWeights = 0.5;
    double tse = 0.0;
    double topoError = 0.0;
    // Whether this processor runs the AVX kernels: asked once, at creation.
    bool avx = false;
};

}  // namespace Norvel

#endif
