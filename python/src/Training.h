#ifndef NORVEL_PYTHON_TRAINING_H
#define NORVEL_PYTHON_TRAINING_H

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Network.h"
#include "PatternStore.h"
#include "Trainer.h"

namespace NorvelPython {

// Patterns from arrays given row by row: `rows` rows of `inputWidth` values
// and, where `targets` is not null, of `outputWidth` targets. Rows are
// numbered from 1 in messages ("row:3: ..."). The arrays are the caller's,
// already in memory: the set has no bound of its own. False, with `error`,
// when memory for the copy cannot be had.
bool MakePatterns(const double* inputs, const double* targets, std::size_t rows, std::size_t inputWidth,
                  std::size_t outputWidth, NorvelHost::PatternStore& patterns, std::string& error);

// A training run of a network with host/core's Trainer, epoch by epoch, as
// `norvel train` runs it; the history of every epoch is kept.
class Training {
public:
    struct History {
        std::vector<double> errors;      // per epoch
        std::vector<double> testErrors;  // per epoch, with a test set
        std::string stopped;             // "epochs", "goal", "patience", "interrupted", "callback", "failed"
        std::uint64_t epochs = 0;
        std::uint64_t bestEpoch = 0;
        double bestTestError = 0.0;
        std::size_t patternsDone = 0;    // of the epoch an interruption ended
        double seconds = 0.0;
        // With keepBest: the best epoch's document as the run kept it.
        std::string bestDocument;
    };

    // Called after every epoch; false stops the run.
    using Callback = std::function<bool(const NorvelHost::Trainer::EpochResult&)>;

    Training(Network& network, NorvelHost::PatternStore patterns, NorvelHost::PatternStore test, bool hasTest,
             NorvelHost::Trainer::Settings settings)
        : network_(network),
          patterns_(std::move(patterns)),
          test_(std::move(test)),
          hasTest_(hasTest),
          settings_(std::move(settings)) {}

    // Runs to the end; `callback` may be empty. The network ends as the run
    // leaves it, or (keepBest) as the best epoch's document gives it. False
    // with Error() on a failure; the history then holds the epochs run.
    bool Run(const Callback& callback, History& history);

    const std::string& Error() const { return error_; }

private:
    Network& network_;
    NorvelHost::PatternStore patterns_;
    NorvelHost::PatternStore test_;
    bool hasTest_;
    NorvelHost::Trainer::Settings settings_;
    std::string error_;
};

}  // namespace NorvelPython

#endif
