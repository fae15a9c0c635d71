#ifndef NORVEL_HOST_EVALUATION_H
#define NORVEL_HOST_EVALUATION_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "NetworkDriver.h"
#include "PatternFile.h"
#include "PatternStore.h"
#include "Values.h"

namespace NorvelHost {

// What a network's outputs come to against known targets, pattern by
// pattern: the squared error and, when the targets name classes, the
// accuracy and the confusion matrix. Plain data in, plain data out: the
// command line and the studio show the same Summary.
//
// The targets name classes when every pattern's targets are one-hot (one
// value near 1, every other near 0) or, for one output, near 0 or 1. The
// predicted class is the largest output (the first of equal ones), or for
// one output whether it is at least 0.5.
class Evaluation {
public:
    // How far from 0 or 1 a target may lie and still name a class: targets
    // of 0.1 and 0.9, usual for logistic units, do.
    static constexpr double kClassTolerance = 0.1;
    // Beyond this many classes the confusion matrix is not kept (it would
    // hold classes² counts); accuracy still is.
    static constexpr std::size_t kMaxConfusionClasses = 256;

    struct Summary {
        std::size_t patterns = 0;
        std::size_t outputs = 0;
        // Σ over patterns and outputs of (target − output)².
        double sumSquaredError = 0.0;
        // sumSquaredError / (patterns × outputs), or per pattern for the
        // paradigm's own errors; 0 without patterns.
        double meanSquaredError = 0.0;
        // Whether the targets name classes; the fields below only then.
        bool classification = false;
        std::size_t classes = 0;  // outputs, or 2 for one output
        std::size_t correct = 0;
        double accuracy = 0.0;    // correct / patterns
        // confusion[target class][predicted class]; empty beyond kMaxConfusionClasses.
        std::vector<std::vector<std::uint64_t>> confusion;
    };

    explicit Evaluation(std::size_t outputs);

    // One pattern's outputs and targets, both of the width given.
    void Add(Values outputs, Values targets);

    Summary Result() const;

    // Runs every pattern forward through the network (nothing is learned)
    // and adds its outputs; for a paradigm that learns without targets, its
    // "TSE" (the sum is then theirs, and there are no classes). False, with "name:line: reason", when the
    // paradigm refuses a step.
    bool Measure(NetworkDriver& driver, const NetworkDriver::Ends& ends, const PatternStore& patterns,
                 const std::string& name, std::string& error);
    // The same for the patterns of a file as they are read (after Begin):
    // one pattern held at a time. The file's own faults are its messages.
    bool Measure(NetworkDriver& driver, const NetworkDriver::Ends& ends, PatternFile& patterns, const std::string& name,
                 std::string& error);

    // Σ (target − output)², added in output order as the paradigm adds its
    // "TSE": the same patterns give the same bits.
    static double SquaredError(Values outputs, Values targets);
    // The class `targets` name; false when they name none.
    static bool TargetClass(Values targets, std::size_t& label);
    static std::size_t PredictedClass(Values outputs);

private:
    // One pattern forward and its outputs added.
    bool MeasureOne(NetworkDriver& driver, const NetworkDriver::Ends& ends, Values inputs, Values targets);

    std::size_t outputs_;
    bool ownErrors_ = false;  // the paradigm's "TSE", without targets
    std::vector<double> outputValues_;
    std::size_t patterns_ = 0;
    double sum_ = 0.0;
    bool classes_ = true;
    std::size_t correct_ = 0;
    std::vector<std::uint64_t> counts_;  // classes × classes, row by target class
};

}  // namespace NorvelHost

#endif
