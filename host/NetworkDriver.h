#ifndef NORVEL_HOST_NETWORKDRIVER_H
#define NORVEL_HOST_NETWORKDRIVER_H

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "norvel/IDX.h"
#include "norvel/NorvelTypes.h"
#include "norvel/Paradigm.h"

namespace NorvelHost {

// Drives one paradigm the way a host does: through its catalogue of methods
// and parameters (looked up by name), its object enumeration and its
// parameter access. Every operation that can fail returns false and sets
// Error() to one line.
class NetworkDriver {
public:
    explicit NetworkDriver(Norvel::Paradigm& paradigm) : paradigm_(paradigm) {}

    // The layers that learning and running start and end at, and their nodes.
    struct Ends {
        Norvel::IDX input;
        Norvel::IDX output;
        std::vector<Norvel::IDX> inputNodes;
        std::vector<Norvel::IDX> outputNodes;
        Norvel::ULong inputWidth = 0;
        Norvel::ULong inputHeight = 0;
    };

    bool SetGeneralReal(const std::string& name, double value);
    bool GetGeneralReal(const std::string& name, double& value);

    // Executes "Insert Layer" with the given width and height; `layer` is
    // the new layer's index.
    bool InsertLayer(Norvel::ULong width, Norvel::ULong height, Norvel::IDX& layer);
    // Executes "Insert Tract" from layer slot `from` to layer slot `to`.
    bool InsertTract(Norvel::ULong from, Norvel::ULong to);

    // Finds the one input layer (no incoming tract) and the one output layer
    // (no outgoing tract); fails for any other number of them.
    bool FindEnds(Ends& ends);

    // Looks up what PresentPattern and Propagate need, once.
    bool PrepareSweeps();
    // Puts `inputs` into the input layer through a LayerComponent and, when
    // `targets` is not null, the targets into the output nodes' "Target".
    bool PresentPattern(const Ends& ends, const std::vector<double>& inputs, const std::vector<double>* targets);
    // Executes a General method prepared by PrepareSweeps: "Upsweep" or "Downsweep".
    bool Upsweep();
    bool Downsweep();
    // "TSE" of the General object: the last pattern's squared error.
    bool PatternError(double& error);
    // The output nodes' "Act" values.
    bool ReadOutputs(const Ends& ends, std::vector<double>& outputs);

    // A readable, indented listing of every object with its name and values.
    void List(std::ostream& out, int digits);

    // Every object of `type` directly under `parent`, in enumeration order.
    std::vector<Norvel::IDX> Children(Norvel::ULong type, const Norvel::IDX& parent);

    const std::string& Error() const { return error_; }

private:
    bool Fail(const std::string& message);
    bool FindEntry(Norvel::ULong type, const std::string& name, bool method, Norvel::ULong& number);
    bool FindMethod(const std::string& name, Norvel::ULong& number);
    bool FindParameter(Norvel::ULong type, const std::string& name, Norvel::ULong& number);
    bool Execute(Norvel::ULong method, const std::string& name);
    std::string Name(const Norvel::IDX& object);
    std::string Values(const Norvel::IDX& object, const char* separator, int digits);

    Norvel::Paradigm& paradigm_;
    std::string error_;
    bool prepared_ = false;
    Norvel::ULong upsweep_ = 0;
    Norvel::ULong downsweep_ = 0;
    Norvel::ULong target_ = 0;
    Norvel::ULong act_ = 0;
    Norvel::ULong tse_ = 0;
};

}  // namespace NorvelHost

#endif
