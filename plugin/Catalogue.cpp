#include <memory>
#include <utility>
#include <vector>

#include "RetrovaneParadigm.h"

namespace Norvel {

namespace {

// Type codes of the catalogue's values.
constexpr ULong kWhole = ParInfo::kLongInteger;
constexpr ULong kReal = ParInfo::kContinuous;
constexpr ULong kMarkedReal = ParInfo::kContinuous | ParInfo::kTypeMark;
constexpr ULong kFlag = ParInfo::kBoolean;

// The flags every method is declared with.
constexpr ULong kMethodFlags = 32;

// Meta-information this system does not read and the host does: the marks
// of a layer's width and height, and the two that the delete methods share
// with the node flags ("Deactivated" the layer's, "Clamped" the tract's).
constexpr ULong kMetaWidth = 2;
constexpr ULong kMetaHeight = 3;
constexpr ULong kMetaDeleteLayer = 9;
constexpr ULong kMetaDeleteTract = 10;

// One descriptor of the catalogue: a method (with its arguments) or a
// parameter, and the list it joins. Meta-information, aspect and initial
// value are set only where given.
struct Entry {
    enum class Initial { kNone, kWhole, kReal };

    ULong object = kTypeGeneral;
    bool method = false;
    const char* name = "";
    const char* description = "";
    ULong type = 0;
    double low = 0.0;
    double high = 0.0;
    Initial initial = Initial::kNone;
    Long whole = 0;
    double real = 0.0;
    ULong meta = 0;
    ULong aspect = 0;
    std::vector<Entry> arguments;

    Entry&& Whole(Long value) && {
        initial = Initial::kWhole;
        whole = value;
        return std::move(*this);
    }
    Entry&& Real(double value) && {
        initial = Initial::kReal;
        real = value;
        return std::move(*this);
    }
    Entry&& Meta(ULong value) && {
        meta = value;
        return std::move(*this);
    }
    Entry&& Aspect(ULong value) && {
        aspect = value;
        return std::move(*this);
    }
    Entry&& Arguments(std::vector<Entry> list) && {
        arguments = std::move(list);
        return std::move(*this);
    }

    // The descriptor, the method's arguments appended, for the registry.
    ParInfo* Make() const {
        std::unique_ptr<ParInfo> p(method ? new ParInfo("", 0, 0, 0.0, 0.0, "", 0.0)
                                          : new ParInfo(name, type, 0, low, high, description, 0.0));
        if (method) p->MakeFunDeclaration(name, description, kMethodFlags);
        if (initial == Initial::kWhole) p->SetLong(whole);
        if (initial == Initial::kReal) p->SetContinuous(real);
        if (meta != 0) p->SetMetaInfo(meta);
        if (aspect != 0) p->SetAspect(aspect, true);
        for (const Entry& argument : arguments) p->AddArgument(argument.Make());
        return p.release();
    }
};

Entry Method(const char* name, const char* description) {
    Entry e;
    e.method = true;
    e.name = name;
    e.description = description;
    return e;
}

Entry Parameter(ULong object, const char* name, ULong type, double low, double high, const char* description) {
    Entry e;
    e.object = object;
    e.name = name;
    e.type = type;
    e.low = low;
    e.high = high;
    e.description = description;
    return e;
}

// A size argument of the layer methods.
Entry SizeArgument(const char* name, const char* description, ULong meta, Long initial) {
    return Parameter(kTypeGeneral, name, kWhole, 1, 1000, description).Whole(initial).Meta(meta);
}

}  // namespace

void RetrovaneParadigm::RegisterCatalogue() {
    // In registration order; an entry's number is its place in its type's
    // list. The General parameters take their initial values from the
    // members.
    const Entry entries[] = {
        // General methods 0 to 10.
        Method("Insert Layer", "Insert a layer into the workspace")
            .Meta(kInsertsLayer)
            .Arguments({SizeArgument("Width", "Width of network in nodes", kMetaWidth, 10),
                        SizeArgument("Height", "Height of network in nodes", kMetaHeight, 10)}),
        Method("Resize Layer", "Resize a layer once it has been inserted")
            .Arguments({SizeArgument("Width", "Width of network in nodes", kMetaWidth, 0),
                        SizeArgument("Height", "Height of network in nodes", kMetaHeight, 0)}),
        Method("Reset Layer Nodes", "Reset all activations to random values"),
        Method("Reset Tract Conn", "Reset all weights to zero"),
        Method("Sweep", "Learn for a set number of epochs"),
        Method("Upsweep", "Feedforward activations"),
        Method("Downsweep", "Learn the current pattern"),
        Method("Insert Tract", "Connect two layers with a new tract").Meta(kInsertsTract),
        Method("Delete Tract", "Sever selected tract between two layers").Meta(kMetaDeleteTract),
        Method("Delete Layer", "Delete selected layer").Meta(kMetaDeleteLayer),
        Method("Reset All", "Resets entire net"),

        // Node parameters 0 to 5.
        Parameter(kTypeNode, "Act", kReal, 0, 1, "Activation"),
        Parameter(kTypeNode, "Net", kMarkedReal, 0, 0, "Net input"),
        Parameter(kTypeNode, "Target", kReal, 0, 1, "Target"),
        Parameter(kTypeNode, "Bias", kReal, 0, 0, "Bias"),
        Parameter(kTypeNode, "Clamped", kFlag, 0, 0, "Is the node clamped?").Meta(kMetaDeleteTract),
        Parameter(kTypeNode, "Deactivated", kFlag, 0, 0, "Is the node lesioned?").Meta(kMetaDeleteLayer),

        // Connection parameter 0.
        Parameter(kTypeConnection, "Weight", kReal, -10000, 10000, "Continuous weights"),

        // Layer parameters 0 and 1.
        Parameter(kTypeLayer, "Width", kWhole, 0, 1000, "Width of network in nodes")
            .Whole(0)
            .Meta(kMetaWidth)
            .Aspect(ParInfo::kAspectShape),
        Parameter(kTypeLayer, "Height", kWhole, 0, 1000, "Height of network in nodes")
            .Whole(0)
            .Meta(kMetaHeight)
            .Aspect(ParInfo::kAspectShape),

        // General parameters 11 to 15.
        Parameter(kTypeGeneral, "Epochs", kWhole, 0, 0, "Number of epochs for learning").Whole(epochs),
        Parameter(kTypeGeneral, "TSE", kReal, 0, 0, "Total Squared Error").Real(tseSetting),
        Parameter(kTypeGeneral, "Eta", kReal, 0, 0, "Learning rate").Real(eta),
        Parameter(kTypeGeneral, "Alpha", kReal, 0, 0, "Momentum").Real(alpha),
        Parameter(kTypeGeneral, "InitWts", kReal, 0, 0, "Initial Weights").Real(initWeights),
    };
    for (const Entry& entry : entries) AddParameter(entry.object, entry.Make(), 0);
}

}  // namespace Norvel
