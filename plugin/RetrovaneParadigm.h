#ifndef RETROVANE_RETROVANEPARADIGM_H
#define RETROVANE_RETROVANEPARADIGM_H

#include <string>
#include <vector>

#include "NetLayer.h"
#include "norvel/Paradigm.h"

namespace Norvel {

// A multi-layer network of logistic units joined by full weight matrices
// (tracts), trained one pattern at a time by back-propagation with momentum.
class RetrovaneParadigm : public Paradigm {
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

private:
    void RegisterCatalogue();

    // Network model and editing.
    ULong InsertLayer(Long width, Long height);
    void ResizeLayer(ULong layer, Long width, Long height);
    void ResetLayerNodes(ULong layer, bool biasesOnly);
    void ResetTract(ULong toLayer, ULong fromLayer);
    void InsertTract(ULong toLayer, ULong fromLayer);
    void DeleteTract(ULong toLayer, ULong fromLayer);
    void InvalidateLayerOrder();

    // Propagation and learning.
    bool PrepareLayerOrder();
    void AssignDepths(ULong layer, Long depth);
    void FillLayerOrder();
    void Upsweep();
    void Downsweep();
    void Sweep(ULong passes);

    double RandomValue() { return (nnrand(2) - 1.0) * initWeights; }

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
};

}  // namespace Norvel

#endif
