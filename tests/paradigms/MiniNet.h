#ifndef NORVEL_TESTS_MININET_H
#define NORVEL_TESTS_MININET_H

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "norvel/Paradigm.h"

namespace Norvel {

// A small layered paradigm for the NNML tests: layer slots with nodes,
// tracts between slots with full weight matrices, and parameters of every
// value kind. Its walk and existence rules follow the plug-in's: layers by
// slot under the General object, nodes and incoming tracts under a layer,
// connections by to-node then from-node under a tract (a tract from a layer
// to itself included its node-to-itself connections).
class MiniNet : public Paradigm {
public:
    enum GeneralEntry : ULong {
        kReset = 0,        // method without insertion number
        kInsertLayer = 1,  // insertion number 3, arguments Width and Height
        kInsertTract = 2,  // insertion number 4
        kEpochs = 3,       // long (0x8002)
        kRate = 4,         // continuous
        kLevel = 5,        // discrete
        kVerbose = 6,      // boolean
        kLabel = 7,        // string
        kOpaque = 8,       // no value bits: always written empty
    };
    enum LayerEntry : ULong { kWidth = 0, kHeight = 1 };
    enum NodeEntry : ULong { kAct = 0, kBias = 1, kClamped = 2 };
    enum ConnectionEntry : ULong { kWeight = 0 };

    static constexpr ULong kMaxSlots = 64;
    static constexpr Long kMaxNodes = 4096;
    static constexpr std::size_t kMaxWeights = 1 << 20;  // all tracts together

    struct Layer {
        bool used = false;
        Long width = 0;
        Long height = 0;
        std::vector<double> act;
        std::vector<double> bias;
        std::vector<bool> clamped;
        // weights[f]: the tract from slot f, row to-node, column from-node;
        // empty when there is no such tract.
        std::vector<std::vector<double>> weights;
    };

    MiniNet();

    // Test set-up through the paradigm's own methods; false when refused.
    bool InsertLayer(Long width, Long height, ULong slot = kMaxSlots);
    bool InsertTract(ULong toLayer, ULong fromLayer);
    static IDX LayerIndex(ULong slot) { return IDX(kTypeLayer, slot, IDX(kTypeGeneral, 0)); }
    static IDX NodeIndex(ULong slot, ULong node) { return IDX(kTypeNode, node, LayerIndex(slot)); }
    static IDX TractIndex(ULong toLayer, ULong fromLayer) {
        return IDX(kTypeTract, LayerIndex(toLayer), LayerIndex(fromLayer));
    }

    bool SetParameter(ULong number, IDX object, ParInfo* value) override;
    ParInfo* GetParameter(ULong number, IDX object) override;
    bool CanExecuteMethod(ULong method, const IDX& object) override;
    bool ExecuteMethod(ULong method, const IDX& object) override;
    bool IsEndObject(IDX& index) override;
    void NextObject(IDX& index) override;
    IDX GetFirstObject(ULong type, IDX& parent) override;
    bool ExistsObject(IDX& index) override;
    void GetPattern(IDX& layer, PatternSet& pattern) override;
    void SetPattern(IDX& layer, PatternSet& pattern) override;

    std::vector<Layer> layers;
    Long epochs = 100;
    double rate = 0.5;
    double level = 2;
    bool verbose = false;
    std::string label = "net";

    // Insert Layer puts the layer into the active object's slot when that is
    // free; otherwise, or with this off, into the lowest free slot.
    bool insertAtActive = true;
    bool refuseInsert = false;
    // "Width" and "Height" written change the fields alone; off, a write
    // succeeds only with the value the field has (the shape is the nodes',
    // as a document brings it back).
    bool writableShape = true;
    // Parameters (type code, number) for which GetParameter gives no holder.
    std::set<std::pair<ULong, ULong>> noHolder;
    // What the reader asked and did, in order.
    std::vector<IDX> existsAsked;
    std::vector<std::pair<ULong, IDX>> executed;  // method, active object

private:
    bool LayerUsed(ULong slot) const { return slot < layers.size() && layers[slot].used; }
    ULong Nodes(ULong slot) const { return LayerUsed(slot) ? static_cast<ULong>(layers[slot].act.size()) : 0; }
    bool TractExists(ULong toLayer, ULong fromLayer) const;
    // The slots of a tract, or of the tract a connection lies in.
    static void TractSlots(const IDX& tractOrConnection, ULong& toLayer, ULong& fromLayer);
    bool DoInsertLayer();
    bool DoInsertTract();
};

}  // namespace Norvel

#endif
