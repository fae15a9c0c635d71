#ifndef NORVEL_HOST_TRAINER_H
#define NORVEL_HOST_TRAINER_H

#include <csignal>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "KeptDocument.h"
#include "NetworkDriver.h"
#include "PatternStore.h"
#include "norvel/Paradigm.h"

namespace NorvelHost {

// The training loop, one epoch per Step, or a bounded number of patterns per
// Advance so that a front end can run it in slices between other work: every
// pattern presented once and learned ("Upsweep", "Downsweep"),
// in file order or shuffled; then, with a test set, its error from passes
// forward only; early stopping on the test error, the network of the best
// epoch kept, and checkpoints written every so many epochs.
//
// A checkpoint holds what an NNML document holds: weights, biases and the
// General values, not the momentum terms (the last weight changes). With a
// test set, a training state beside it (TrainingState) holds the lowest test
// error, its epoch and with keepBest its network. A run resumed from both
// starts its momentum at zero, and from then on differs from the
// uninterrupted run by that alone.
class Trainer {
public:
    struct Settings {
        // The last epoch of the run, counted from the start of the whole run.
        std::uint64_t epochs = 1000;
        // Epochs run before this one (a run resumed from a checkpoint):
        // epochs are numbered on from here and shuffled as they were.
        std::uint64_t resumeAfter = 0;
        bool hasGoal = false;
        double goal = 0.0;  // stop once an epoch's training error is at most this
        bool shuffle = false;
        std::uint32_t seed = 0;  // of the shuffled orders
        // Stop when the test error has not improved for this many epochs; 0: never.
        std::uint64_t patience = 0;
        // Give the network of the epoch with the lowest test error.
        bool keepBest = false;
        // Write the network to `checkpoint` after every checkpointEvery'th epoch; 0: never.
        std::string checkpoint;
        std::uint64_t checkpointEvery = 0;
        // Significant digits of the documents the trainer makes.
        int precision = 17;
        // Names of the pattern files in messages.
        std::string patternsName;
        std::string testName;
        // When *stop is set (a signal came), the epoch ends after the
        // pattern being learned, and the run stops as Interrupted.
        const volatile std::sig_atomic_t* stop = nullptr;
    };

    enum class Stop { Running, Epochs, Goal, Patience, Failed, Interrupted };

    struct EpochResult {
        std::uint64_t epoch = 0;
        double error = 0.0;      // summed squared error over the training patterns
        bool tested = false;
        double testError = 0.0;  // summed squared error over the test patterns
        bool best = false;       // the lowest test error so far
        bool checkpointed = false;
    };

    // `test` may be null; the pattern sets must outlive the trainer.
    Trainer(Norvel::Paradigm& paradigm, const NetworkDriver::Ends& ends, const PatternStore& patterns,
            const PatternStore* test, Settings settings);

    // Runs the rest of the epoch in progress (the next epoch when none is).
    // False when the run had stopped before, or stops with a failure
    // (Error()) or an interruption; `result` describes the epoch run. Check
    // Stopped() for the goal, the epochs or the patience reached.
    bool Step(EpochResult& result);
    // The same, learning at most `patterns` patterns: where the epoch's last
    // pattern is among them, the epoch ends as Step ends it and `result`
    // describes it; otherwise result.epoch is 0 and the epoch goes on at the
    // next call. Never more than one epoch per call.
    bool Advance(std::size_t patterns, EpochResult& result);
    // Settings for the rest of the run (a paused run resumed with other
    // stops): the stops hold from the end of the epoch in progress, a new
    // order from the next epoch; `resumeAfter` is not read. A run that has
    // run its new number of epochs stops at once when it stands between two.
    void ChangeSettings(Settings settings);
    const Settings& CurrentSettings() const { return settings_; }
    Stop Stopped() const { return stop_; }
    std::uint64_t Epoch() const { return epoch_; }
    double LastError() const { return lastError_; }
    // Patterns learned so far in the epoch in progress (0 between epochs);
    // after an interruption, those of the epoch it ended.
    std::size_t Position() const { return position_; }
    std::size_t PatternsDone() const { return position_; }

    // The epoch with the lowest test error so far (0: none tested yet).
    std::uint64_t BestEpoch() const { return bestEpoch_; }
    double BestTestError() const { return bestTestError_; }

    // Continues the early-stopping record of the run that wrote the training
    // state at `path` (a resumed run's). `found` is false, and nothing
    // changes, when there is no such file. False, with Error(), when the
    // state is damaged, belongs to another epoch than resumeAfter, or lacks
    // the network that keepBest needs.
    bool RestoreState(const std::string& path, bool& found);

    // The document of the network the run gives: with keepBest, that of the
    // best epoch; otherwise (or before any test) the network as it is.
    bool Result(std::string& document, std::string& error);
    // The same, written straight into `out`.
    bool Result(std::ostream& out, std::string& error);

    // The order of the patterns in `epoch` (numbered from 1) under `seed`:
    // a function of the two alone, so that a resumed run continues the
    // uninterrupted run's orders.
    static std::vector<std::size_t> Order(std::size_t count, std::uint32_t seed, std::uint64_t epoch);

    const std::string& Error() const { return error_; }

private:
    bool Fail(const std::string& message);
    // Learns up to `count` patterns of the epoch in progress.
    bool Learn(std::size_t count);
    bool EndEpoch(EpochResult& result);
    bool Test(double& sum);
    bool WriteCheckpoint();

    Norvel::Paradigm& paradigm_;
    NetworkDriver driver_;
    NetworkDriver::Ends ends_;
    const PatternStore& patterns_;
    const PatternStore* test_;
    Settings settings_;
    Stop stop_ = Stop::Running;
    std::uint64_t epoch_ = 0;
    double lastError_ = 0.0;
    std::uint64_t bestEpoch_ = 0;
    double bestTestError_ = 0.0;
    KeptDocument best_;
    std::vector<double> activations_;
    // Whether Learn fetches the next pattern's values ahead: only for
    // pattern sets larger than a core's cache holds beside the network.
    static constexpr std::size_t kPrefetchAbove = 128 * 1024;
    bool prefetch_ = false;
    std::string error_;
    // The epoch in progress: its order (shuffled runs), the patterns learned
    // and their summed error.
    std::vector<std::size_t> order_;
    bool shuffled_ = false;
    std::size_t position_ = 0;
    double sum_ = 0.0;
};

}  // namespace NorvelHost

#endif
