#ifndef NORVEL_LAYERCOMPONENT_H
#define NORVEL_LAYERCOMPONENT_H

#include "norvel/Component.h"
#include "norvel/IDX.h"
#include "norvel/NorvelTypes.h"
#include "norvel/Paradigm.h"
#include "norvel/ParadigmsExport.h"

namespace Norvel {

// A host component that stands for the patterns of one layer of a paradigm:
// a pattern set handed to it goes to the paradigm's SetPattern, and asking it
// for its pattern set first has the paradigm refresh it through GetPattern.
// The paradigm is not owned; copies serve the same paradigm and layer.
class NORVEL_PARADIGMS_API LayerComponent : public Component {
public:
    LayerComponent();
    LayerComponent(const LayerComponent& other);
    LayerComponent& operator=(const LayerComponent& other);
    ~LayerComponent() override;

    // One pattern set, always: no end, nothing to remove.
    Long Size() override;
    // The component's own pattern set (a PatternSet), refreshed from the
    // paradigm when one is set; valid as long as the component lives.
    void* GetPattern() override;
    // `pattern` points to a PatternSet. Without a paradigm it is dropped;
    // otherwise it is copied (unless it is the component's own, as
    // GetPattern gave it) and passed to the paradigm's SetPattern.
    void AddPattern(void* pattern) override;
    void RemovePattern(Long position) override;
    ULong Next() override;
    bool IsAtEnd() override;

    void SetLayerIDX(IDX layer);
    IDX GetLayerIDX();
    void SetParadigm(Paradigm* p);
    Paradigm* GetParadigm();

private:
    PatternSet pattern;
    IDX layerIndex;
    Paradigm* paradigm;
};

}  // namespace Norvel

#endif
