#ifndef NORVEL_HOST_NETWORKDRIVER_H
#define NORVEL_HOST_NETWORKDRIVER_H

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "Values.h"
#include "norvel/IDX.h"
#include "norvel/NorvelTypes.h"
#include "norvel/ParInfo.h"
#include "norvel/Paradigm.h"

#if defined(__GNUC__)
#define NORVEL_HOST_COLD __attribute__((cold, noinline))
#else
#define NORVEL_HOST_COLD
#endif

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
        // Whether the output nodes take targets ("Target"); a paradigm that
        // learns without them has none.
        bool targets = true;
    };

    bool SetGeneralReal(const std::string& name, double value);
    // Sets the General parameter `name` from `text`, read as the catalogue
    // says the parameter's kind is (a whole number, a real, a flag 0 or 1,
    // text) and within its range where the catalogue gives one.
    bool SetGeneral(const std::string& name, const std::string& text);
    // The names of the General parameters in the catalogue's order.
    std::vector<std::string> GeneralNames();
    bool GetGeneralReal(const std::string& name, double& value);

    // Executes "Insert Layer" with the given width and height; `layer` is
    // the new layer's index.
    bool InsertLayer(Norvel::ULong width, Norvel::ULong height, Norvel::IDX& layer);
    // Executes "Insert Tract" from layer slot `from` to layer slot `to`.
    bool InsertTract(Norvel::ULong from, Norvel::ULong to);

    // Finds the one input layer (no incoming tract) and the one output layer
    // (no outgoing tract); fails for any other number of them.
    bool FindEnds(Ends& ends);

    // Looks up what the calls below need, once.
    bool PrepareSweeps() { return prepared_ || Prepare(); }
    // Whether the output nodes have a "Target" that patterns set: a paradigm
    // that learns without targets has none (after PrepareSweeps).
    bool LearnsFromTargets() { return PrepareSweeps() && hasTarget_; }
    // Puts `inputs` into the input layer (a pattern set of its rows, through
    // SetPattern) and, when `targets` is not null, the targets into the output
    // nodes' "Target". The rows and the value holder are the driver's own and
    // kept from pattern to pattern: once the first pattern is in, presenting
    // the next allocates nothing.
    bool PresentPattern(const Ends& ends, Values inputs, const Values* targets);
    bool PresentPattern(const Ends& ends, const std::vector<double>& inputs, const std::vector<double>* targets) {
        Values t;
        if (targets != nullptr) t = Values(*targets);
        return PresentPattern(ends, Values(inputs), targets != nullptr ? &t : nullptr);
    }
    // Executes a General method prepared by PrepareSweeps: "Upsweep" or "Downsweep".
    bool Upsweep();
    bool Downsweep();
    // "TSE" of the General object: the last pattern's squared error.
    bool PatternError(double& error);
    // One learning step as a host takes it: the pattern presented with its
    // targets, "Upsweep", "Downsweep", and the pattern's "TSE" in `error`.
    bool TrainPattern(const Ends& ends, Values inputs, Values targets, double& error);
    // Asks the processor to fetch the values of a pattern that is presented
    // next, so that they arrive while the current one is learned: a pattern
    // set larger than the caches would otherwise make every pattern wait for
    // its inputs. Only a hint; nothing changes.
    static void Prefetch(Values values) noexcept {
#if defined(__GNUC__)
        const char* p = reinterpret_cast<const char*>(values.data);
        const std::size_t bytes = values.size * sizeof(double);
        for (std::size_t b = 0; b < bytes; b += 64) __builtin_prefetch(p + b);
#else
        (void)values;
#endif
    }
    // The output nodes' "Act" values.
    bool ReadOutputs(const Ends& ends, std::vector<double>& outputs);

    // Every node's "Act" in enumeration order: what a pass forward changes
    // besides the outputs. A tract from a layer to itself reads them in the
    // next pass, so passes that must not disturb learning restore them.
    bool ReadActivations(std::vector<double>& values);
    bool WriteActivations(const std::vector<double>& values);

    // A readable, indented listing of every object with its name and values.
    void List(std::ostream& out, int digits);
    // The same for one object and what lies under it, indented by `indent`,
    // `depth` levels down (negative: all).
    void ListObject(std::ostream& out, const Norvel::IDX& object, int digits, int indent = 0, int depth = -1);

    // Every object of `type` directly under `parent`, in enumeration order.
    std::vector<Norvel::IDX> Children(Norvel::ULong type, const Norvel::IDX& parent);

    const std::string& Error() const { return error_; }

    // The General object: the parent of every layer.
    static const Norvel::IDX& General();
    // The object's name as the paradigm gives it ("Layer(1)", "Tract(1,0)").
    std::string Name(const Norvel::IDX& object);
    // The range the catalogue gives a node's "Act": what the outputs can
    // reach. False when it gives none (the low end not below the high one).
    bool ActivationRange(double& low, double& high);
    // The number of the parameter `name` of objects of `type`; false when it has none.
    bool FindParameter(Norvel::ULong type, const std::string& name, Norvel::ULong& number);

private:
    // The failures, out of the per-pattern path.
    NORVEL_HOST_COLD bool Fail(const char* message);
    NORVEL_HOST_COLD bool Fail(const std::string& message);
    NORVEL_HOST_COLD bool Refused(const char* method);
    NORVEL_HOST_COLD bool RefusedTarget(const Ends& ends, std::size_t k);
    NORVEL_HOST_COLD void Bind(const Ends& ends);
    NORVEL_HOST_COLD bool Unfit(const Ends& ends, Values inputs, const Values* targets);
    bool Present(const Ends& ends, Values inputs, const Values* targets);
    bool Prepare();
    bool FindEntry(Norvel::ULong type, const std::string& name, bool method, Norvel::ULong& number);
    bool FindMethod(const std::string& name, Norvel::ULong& number);
    bool Execute(Norvel::ULong method, const char* name);
    std::string ObjectValues(const Norvel::IDX& object, const char* separator, int digits);

    Norvel::Paradigm& paradigm_;
    std::string error_;
    bool prepared_ = false;
    Norvel::ULong upsweep_ = 0;
    Norvel::ULong downsweep_ = 0;
    Norvel::ULong target_ = 0;
    bool hasTarget_ = false;
    Norvel::ULong act_ = 0;
    Norvel::ULong tse_ = 0;
    const Norvel::IDX general_{Norvel::kTypeGeneral, 0};
    // Kept between patterns (see PresentPattern).
    bool bound_ = false;
    Norvel::IDX boundLayer_;
    Norvel::PatternSet rows_;
    Norvel::ParInfo holder_;
};

}  // namespace NorvelHost

#endif
