/*
 * Scores a network by running patterns forward and summing up how far its outputs lie from the
 * targets. Both Measure forms pass each pattern to MeasureOne, which drives the network and feeds
 * Add, or takes the paradigm's own error when it does not learn from targets. Totals build up in
 * the object over calls, and Result can be asked for at any point. Classification starts out
 * assumed and is dropped for good by the first pattern that does not fit it.
 */
#include "Evaluation.h"

#include <cmath>

namespace NorvelHost {

namespace {

// The bound itself still counts as near. A NaN compares false and so names no class.
bool Near(double value, double goal) { return std::fabs(value - goal) <= Evaluation::kClassTolerance; }

// A single output tells two classes apart, 0 and 1.
std::size_t ClassCount(std::size_t outputs) { return outputs == 1 ? 2 : outputs; }

}  // namespace

Evaluation::Evaluation(std::size_t outputs) : outputs_(outputs) {
    const std::size_t classes = ClassCount(outputs);
    // An empty table is the sign, tested in Add and Result, that no confusion counts are kept. The
    // largest one kept has 256 × 256 = 65536 entries.
    if (classes <= kMaxConfusionClasses) counts_.assign(classes * classes, 0);
}

double Evaluation::SquaredError(Values outputs, Values targets) {
    double squares = 0.0;
    for (std::size_t k = 0; k < outputs.size && k < targets.size; ++k) {
        const double e = targets[k] - outputs[k];
        squares += e * e;
    }
    return squares;
}

// Targets 0.1, 0.9, 0 give label 1. Two values near 1, none near 1, or one such as 0.5 name no
// class. The label may have been written even when the result is false, so it is to be used only
// after true.
bool Evaluation::TargetClass(Values targets, std::size_t& label) {
    if (targets.size == 1) {
        if (Near(targets[0], 0.0)) label = 0;
        else if (Near(targets[0], 1.0)) label = 1;
        else return false;
        return true;
    }
    bool found = false;
    for (std::size_t k = 0; k < targets.size; ++k) {
        if (Near(targets[k], 1.0)) {
            if (found) return false;
            found = true;
            label = k;
        } else if (!Near(targets[k], 0.0)) {
            return false;
        }
    }
    return found;
}

std::size_t Evaluation::PredictedClass(Values outputs) {
    if (outputs.size == 1) return outputs[0] >= 0.5 ? 1 : 0;
    std::size_t best = 0;
    for (std::size_t k = 1; k < outputs.size; ++k) {
        // Strictly greater, so the first of equal outputs wins: 0.2, 0.7, 0.7 gives class 1.
        if (outputs[k] > outputs[best]) best = k;
    }
    return best;
}

void Evaluation::Add(Values outputs, Values targets) {
    ++patterns_;
    sum_ += SquaredError(outputs, targets);
    if (!classes_) return;
    std::size_t label = 0;
    // The squared error was added above, so a pattern without a class still counts there; only
    // accuracy and confusion are given up.
    if (outputs.size != outputs_ || targets.size != outputs_ || outputs_ == 0 || !TargetClass(targets, label)) {
        classes_ = false;
        counts_.clear();
        return;
    }
    const std::size_t predicted = PredictedClass(outputs);
    if (predicted == label) ++correct_;
    // Rows are target classes: with 3 classes, label 2 and prediction 1 land at 2 * 3 + 1 = 7.
    if (!counts_.empty()) ++counts_[label * ClassCount(outputs_) + predicted];
}

bool Evaluation::MeasureOne(NetworkDriver& driver, const NetworkDriver::Ends& ends, Values inputs, Values targets) {
    if (!driver.LearnsFromTargets()) {
        // Without targets the error is the paradigm's own, its "TSE".
        double error = 0.0;
        if (!driver.PresentPattern(ends, inputs, nullptr) || !driver.Upsweep() || !driver.PatternError(error)) {
            return false;
        }
        ++patterns_;
        sum_ += error;
        ownErrors_ = true;
        classes_ = false;
        counts_.clear();
        return true;
    }
    // The steps depend on each other: the pattern must be in place before the upsweep, and the
    // outputs are read after it. The first refusal ends the chain, leaving the totals untouched.
    if (!driver.PresentPattern(ends, inputs, nullptr) || !driver.Upsweep() || !driver.ReadOutputs(ends, outputValues_)) {
        return false;
    }
    Add(outputValues_, targets);
    return true;
}

bool Evaluation::Measure(NetworkDriver& driver, const NetworkDriver::Ends& ends, const PatternStore& patterns,
                         const std::string& name, std::string& error) {
    for (std::size_t i = 0; i < patterns.Size(); ++i) {
        if (!MeasureOne(driver, ends, patterns.Inputs(i), patterns.Targets(i))) {
            error = name + ":" + std::to_string(patterns.Line(i)) + ": " + driver.Error();
            return false;
        }
    }
    return true;
}

bool Evaluation::Measure(NetworkDriver& driver, const NetworkDriver::Ends& ends, PatternFile& patterns,
                         const std::string& name, std::string& error) {
    PatternFile::Pattern p;
    // Next gives false both at the end of the file and at a fault, so the error text decides the
    // result after the loop.
    while (patterns.Next(p, error)) {
        if (!MeasureOne(driver, ends, p.inputs, p.targets)) {
            error = name + ":" + std::to_string(p.line) + ": " + driver.Error();
            return false;
        }
    }
    return error.empty();
}

Evaluation::Summary Evaluation::Result() const {
    Summary s;
    s.patterns = patterns_;
    s.outputs = outputs_;
    s.sumSquaredError = sum_;
    // The paradigm's own errors are one per pattern.
    const double values = static_cast<double>(patterns_) * (ownErrors_ ? 1.0 : static_cast<double>(outputs_));
    // A sum of 2 over 4 patterns with 2 outputs gives 2 / 8 = 0.25; as the paradigm's own errors
    // it gives 2 / 4 = 0.5. Without patterns the division is avoided.
    s.meanSquaredError = values > 0 ? sum_ / values : 0.0;
    s.classification = classes_ && patterns_ > 0;
    if (!s.classification) return s;
    s.classes = ClassCount(outputs_);
    s.correct = correct_;
    s.accuracy = static_cast<double>(correct_) / static_cast<double>(patterns_);
    if (!counts_.empty()) {
        s.confusion.assign(s.classes, std::vector<std::uint64_t>(s.classes, 0));
        for (std::size_t t = 0; t < s.classes; ++t) {
            for (std::size_t p = 0; p < s.classes; ++p) s.confusion[t][p] = counts_[t * s.classes + p];
        }
    }
    return s;
}

}  // namespace NorvelHost
