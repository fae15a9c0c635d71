#include <memory>

#include "TopovaneParadigm.h"

namespace Norvel {

namespace {

constexpr ULong kWhole = ParInfo::kLongInteger;
constexpr ULong kReal = ParInfo::kContinuous;

// The flags every method is declared with, and the meta-information of the
// shape values and of the delete methods, as the other paradigm gives them.
constexpr ULong kMethodFlags = 32;
constexpr ULong kMetaWidth = 2;
constexpr ULong kMetaHeight = 3;
constexpr ULong kMetaDeleteLayer = 9;
constexpr ULong kMetaDeleteTract = 10;

ParInfo* Method(const char* name, const char* description, ULong meta = 0) {
    auto p = std::make_unique<ParInfo>("", 0, 0, 0.0, 0.0, "", 0.0);
    p->MakeFunDeclaration(name, description, kMethodFlags);
    if (meta != 0) p->SetMetaInfo(meta);
    return p.release();
}

ParInfo* Whole(const char* name, double low, double high, const char* description, Long initial, ULong meta = 0) {
    auto p = std::make_unique<ParInfo>(name, kWhole, 0, low, high, description, 0.0);
    p->SetLong(initial);
    if (meta != 0) p->SetMetaInfo(meta);
    return p.release();
}

ParInfo* Real(const char* name, double low, double high, const char* description) {
    return new ParInfo(name, kReal, 0, low, high, description, 0.0);
}

ParInfo* Real(const char* name, double low, double high, const char* description, double initial) {
    auto p = std::make_unique<ParInfo>(name, kReal, 0, low, high, description, 0.0);
    p->SetContinuous(initial);
    return p.release();
}

// A sizing method, with its arguments "Width" and "Height".
ParInfo* Sizing(const char* name, const char* description, Long initial, ULong meta = 0) {
    ParInfo* m = Method(name, description, meta);
    m->AddArgument(Whole("Width", 1, TopovaneParadigm::kMaxSide, "Width of the layer in nodes", initial, kMetaWidth));
    m->AddArgument(
        Whole("Height", 1, TopovaneParadigm::kMaxSide, "Height of the layer in nodes", initial, kMetaHeight));
    return m;
}

}  // namespace

void TopovaneParadigm::RegisterCatalogue() {
    // In registration order; an entry's number is its place in its type's
    // list. The General parameters take their initial values from the
    // members. The descriptors' ranges are for a host: the parameters
    // themselves refuse only what no step can compute with.
    AddParameter(kTypeGeneral, Sizing("Insert Layer", "Insert a layer into the workspace", 10, kInsertsLayer), 0);
    AddParameter(kTypeGeneral, Sizing("Resize Layer", "Resize a layer once it has been inserted", 0), 0);
    AddParameter(kTypeGeneral, Method("Insert Tract", "Give a map layer its codebook from an input layer", kInsertsTract), 0);
    AddParameter(kTypeGeneral, Method("Delete Tract", "Remove the selected tract and its codebook", kMetaDeleteTract), 0);
    AddParameter(kTypeGeneral, Method("Delete Layer", "Delete the selected layer and its tracts", kMetaDeleteLayer), 0);
    AddParameter(kTypeGeneral, Method("Reset All", "Draw every codebook anew and restart the schedule"), 0);
    AddParameter(kTypeGeneral, Method("Upsweep", "Find the best-matching unit of the input"), 0);
    AddParameter(kTypeGeneral, Method("Downsweep", "Learn the current pattern"), 0);
    AddParameter(kTypeGeneral, Method("Sweep", "Upsweep, then Downsweep"), 0);

    AddParameter(kTypeNode, Real("Act", 0, 1, "Input value, or the neighbourhood value of a map unit"), 0);
    AddParameter(kTypeNode, Real("Distance", 0, 0, "Squared distance of the weight vector to the input"), 0);

    AddParameter(kTypeConnection, Real("Weight", -10000, 10000, "Codebook value"), 0);

    for (ParInfo* shape : {Whole("Width", 1, kMaxSide, "Width of the layer in nodes", 0, kMetaWidth),
                           Whole("Height", 1, kMaxSide, "Height of the layer in nodes", 0, kMetaHeight)}) {
        shape->SetAspect(ParInfo::kAspectShape, true);
        AddParameter(kTypeLayer, shape, 0);
    }

    AddParameter(kTypeGeneral, Real("Rate", 0, 1, "Learning rate at step 0", rate), 0);
    AddParameter(kTypeGeneral, Real("RateEnd", 0, 1, "Learning rate at the end of the schedule", rateEnd), 0);
    AddParameter(kTypeGeneral, Real("Radius", 0, 1000, "Neighbourhood radius (sigma) at step 0", radius), 0);
    AddParameter(kTypeGeneral,
                 Real("RadiusEnd", 0, 1000, "Neighbourhood radius (sigma) at the end of the schedule", radiusEnd), 0);
    AddParameter(kTypeGeneral, Whole("Steps", 0, 2147483647.0, "Length of the schedule in steps", steps), 0);
    AddParameter(kTypeGeneral, Whole("Step", 0, 2147483647.0, "Learning steps done", step), 0);
    AddParameter(kTypeGeneral, Whole("Topology", 0, 1, "Grid: 0 rectangular, 1 hexagonal", topology), 0);
    AddParameter(kTypeGeneral, Real("InitWts", 0, 0, "Codebooks are drawn from -InitWts to InitWts", initWeights), 0);
    // The results of the last Upsweep, marked so that a host finds them
    // (and averages them over a test set) without knowing their names.
    for (ParInfo* result : {Real("TSE", 0, 0, "Squared distance of the best-matching unit", tse),
                            Real("TopoError", 0, 1, "1 when the second-best unit is no grid neighbour of the best",
                                 topoError)}) {
        result->SetAspect(ParInfo::kAspectResult, true);
        AddParameter(kTypeGeneral, result, 0);
    }
}

}  // namespace Norvel
