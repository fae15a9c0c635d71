/*
 * Declares the methods and parameters of the network, each with its type, range, description and
 * starting value. Entries are identified by their position in the list of their object type, so
 * the order of the AddParameter calls is a contract: ExecuteMethod and MethodSize use the same
 * numbers. New entries must not shift existing ones.
 */
#include "RetrovaneParadigm.h"

namespace Norvel {

namespace {

ParInfo* Parameter(const char* name, ULong type, double low, double high, const char* description) {
    return new ParInfo(name, type, 0, low, high, description, 0.0);
}

// Starts from a blank entry, which MakeFunDeclaration turns into a method with the given name and
// description.
ParInfo* Method(const char* name, const char* description) {
    ParInfo* m = new ParInfo("", 0, 0, 0.0, 0.0, "", 0.0);
    m->MakeFunDeclaration(name, description, 32);
    return m;
}

// The range is fixed at 1 to 1000, while the starting value is set separately and may be 0, as for
// Resize Layer.
ParInfo* SizeArgument(const char* name, const char* description, ULong meta, Long initial) {
    ParInfo* a = Parameter(name, 0x8002, 1, 1000, description);
    a->SetLong(initial);
    a->SetMetaInfo(meta);
    return a;
}

}  // namespace

void RetrovaneParadigm::RegisterCatalogue() {
    auto addGeneral = [this](ParInfo* p) { AddParameter(kTypeGeneral, p, 0); };

    // General methods 0 to 10.
    ParInfo* insertLayer = Method("Insert Layer", "Insert a layer into the workspace");
    insertLayer->SetMetaInfo(3);
    // Width must be argument 0 and Height argument 1, because MethodSize reads them by position.
    // The starting values describe a layer of 10 × 10 = 100 nodes.
    insertLayer->AddArgument(SizeArgument("Width", "Width of network in nodes", 2, 10));
    insertLayer->AddArgument(SizeArgument("Height", "Height of network in nodes", 3, 10));
    addGeneral(insertLayer);

    ParInfo* resizeLayer = Method("Resize Layer", "Resize a layer once it has been inserted");
    resizeLayer->AddArgument(SizeArgument("Width", "Width of network in nodes", 2, 0));
    resizeLayer->AddArgument(SizeArgument("Height", "Height of network in nodes", 3, 0));
    addGeneral(resizeLayer);

    // ResetLayerNodes zeroes activations, targets and deltas and draws new biases. The tract reset
    // below draws new weights, zeroes their changes and also redraws the biases of both layers.
    addGeneral(Method("Reset Layer Nodes", "Reset all activations to random values"));
    addGeneral(Method("Reset Tract Conn", "Reset all weights to zero"));
    // Takes no argument: the number of passes comes from the epochs member, and a negative value
    // means none.
    addGeneral(Method("Sweep", "Learn for a set number of epochs"));
    addGeneral(Method("Upsweep", "Feedforward activations"));
    addGeneral(Method("Downsweep", "Learn the current pattern"));

    // Has no arguments for the two layers; ExecuteMethod takes them from the active object, which
    // must be a tract.
    ParInfo* insertTract = Method("Insert Tract", "Connect two layers with a new tract");
    insertTract->SetMetaInfo(4);
    addGeneral(insertTract);

    ParInfo* deleteTract = Method("Delete Tract", "Sever selected tract between two layers");
    deleteTract->SetMetaInfo(10);
    addGeneral(deleteTract);

    // The layer's slot stays and is emptied to 0 × 0, so other layers keep their indices and a
    // later insert can reuse it.
    ParInfo* deleteLayer = Method("Delete Layer", "Delete selected layer");
    deleteLayer->SetMetaInfo(9);
    addGeneral(deleteLayer);

    addGeneral(Method("Reset All", "Resets entire net"));

    // Node parameters 0 to 5.
    AddParameter(kTypeNode, Parameter("Act", 0x0001, 0, 1, "Activation"), 0);
    // SaveNNML writes a node's values in this order, so moving an entry also moves its column in
    // saved documents.
    AddParameter(kTypeNode, Parameter("Net", 0x0101, 0, 0, "Net input"), 0);
    AddParameter(kTypeNode, Parameter("Target", 0x0001, 0, 1, "Target"), 0);
    AddParameter(kTypeNode, Parameter("Bias", 0x0001, 0, 0, "Bias"), 0);
    ParInfo* clamped = Parameter("Clamped", 0x0080, 0, 0, "Is the node clamped?");
    clamped->SetMetaInfo(10);
    AddParameter(kTypeNode, clamped, 0);
    ParInfo* deactivated = Parameter("Deactivated", 0x0080, 0, 0, "Is the node lesioned?");
    deactivated->SetMetaInfo(9);
    AddParameter(kTypeNode, deactivated, 0);

    // Connection parameter 0.
    AddParameter(kTypeConnection, Parameter("Weight", 0x0001, -10000, 10000, "Continuous weights"), 0);

    // Layer parameters 0 and 1.
    ParInfo* width = Parameter("Width", 0x8002, 0, 1000, "Width of network in nodes");
    // The lower bound is 0 here, not 1 as for the method arguments, since a deleted layer has both
    // sides 0.
    width->SetLong(0);
    width->SetMetaInfo(2);
    width->SetAspect(0x0100, true);
    AddParameter(kTypeLayer, width, 0);
    ParInfo* height = Parameter("Height", 0x8002, 0, 1000, "Height of network in nodes");
    height->SetLong(0);
    height->SetMetaInfo(3);
    height->SetAspect(0x0100, true);
    AddParameter(kTypeLayer, height, 0);

    // General parameters 11 to 15, initial values from the members.
    ParInfo* epochsPar = Parameter("Epochs", 0x8002, 0, 0, "Number of epochs for learning");
    // The members are read while registering, so they must hold their starting values before this
    // method runs.
    epochsPar->SetLong(epochs);
    addGeneral(epochsPar);
    ParInfo* tsePar = Parameter("TSE", 0x0001, 0, 0, "Total Squared Error");
    // Reads tseSetting, a different member from tse, which ResetTract sets to 0.0.
    tsePar->SetContinuous(tseSetting);
    addGeneral(tsePar);
    ParInfo* etaPar = Parameter("Eta", 0x0001, 0, 0, "Learning rate");
    etaPar->SetContinuous(eta);
    addGeneral(etaPar);
    ParInfo* alphaPar = Parameter("Alpha", 0x0001, 0, 0, "Momentum");
    alphaPar->SetContinuous(alpha);
    addGeneral(alphaPar);
    ParInfo* initPar = Parameter("InitWts", 0x0001, 0, 0, "Initial Weights");
    initPar->SetContinuous(initWeights);
    addGeneral(initPar);
}

}  // namespace Norvel
