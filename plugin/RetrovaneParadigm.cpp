/*
 * Gives a new network its learning defaults and registers its catalogue, then tells the host its
 * name and object types.
 */
#include "RetrovaneParadigm.h"

namespace Norvel {

RetrovaneParadigm::RetrovaneParadigm() {
    InitNormal();
    epochs = 100;
    // Writing "TSE" lands here; reading it gives tse, which Downsweep sets.
    tseSetting = 0.01;
    eta = 0.6;
    alpha = 0.1;
    initWeights = 0.5;
    derivativeAddend = 0.0;
    // Makes the first PrepareLayerOrder call OrderLayers.
    layerOrderValid = false;
    tse = 0.0;
    RegisterCatalogue();
}

RetrovaneParadigm::~RetrovaneParadigm() {
    std::vector<Long>().swap(layerOrder);
    std::vector<NetLayer>().swap(layers);
}

std::string RetrovaneParadigm::GetParadigmName() { return "Retrovane Algorithm"; }

ULong RetrovaneParadigm::ImplementsWhichObject() {
    return kTypeLayer | kTypeTract | kTypeNode | kTypeConnection | kTypeComponent;
}

}  // namespace Norvel
