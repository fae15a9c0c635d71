/*
 * Gives a new paradigm its default settings, registers its catalogue, and releases the layer
 * storage at the end.
 */
#include "RetrovaneParadigm.h"
#include "TractKernels.h"

namespace Norvel {

RetrovaneParadigm::RetrovaneParadigm() {
    InitNormal();
    epochs = 100;
    tseSetting = 0.01;
    eta = 0.6;
    alpha = 0.1;
    initWeights = 0.5;
    derivativeAddend = 0.0;
    // While this is false, PrepareLayerOrder calls OrderLayers before a sweep can rely on the
    // order.
    layerOrderValid = false;
    tse = 0.0;
    avxKernels = TractKernels::AvxKernelsAvailable();
    RegisterCatalogue();
}

RetrovaneParadigm::~RetrovaneParadigm() {
    std::vector<Long>().swap(layerOrder);
    std::vector<NetLayer>().swap(layers);
}

std::string RetrovaneParadigm::GetParadigmName() { return "Retrovane Algorithm"; }

// Layer 8 | Tract 16 | Node 32 | Connection 64 | Component 128.
ULong RetrovaneParadigm::ImplementsWhichObject() { return 248; }

}  // namespace Norvel
