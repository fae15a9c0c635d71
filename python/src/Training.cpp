/*
 * Copies row-by-row arrays into a pattern set and drives a Trainer one epoch at a time, gathering
 * a history as it goes. A run checks and prepares the network first, then steps until the trainer
 * or the callback ends it, and only then reads the totals. A failed run returns before the best
 * epoch's network could be put in place, so the network stays as training left it.
 */
#include "Training.h"

#include <chrono>

#include "SweepRule.h"
#include "NetworkDriver.h"

namespace NorvelPython {

bool MakePatterns(const double* inputs, const double* targets, std::size_t rows, std::size_t inputWidth,
                  std::size_t outputWidth, NorvelHost::PatternStore& patterns, std::string& error) {
    // Whatever the caller's set held is replaced. After a false return it holds just the rows
    // added before the failure.
    patterns = NorvelHost::PatternStore(inputWidth, targets != nullptr ? outputWidth : 0, 0);
    for (std::size_t i = 0; i < rows; ++i) {
        // Rows lie one after another without gaps: with a width of 3, i = 2 starts at value 6 and
        // is numbered row 3.
        const NorvelHost::Values in(inputs + i * inputWidth, inputWidth);
        const NorvelHost::Values out = targets != nullptr ? NorvelHost::Values(targets + i * outputWidth, outputWidth)
                                                          : NorvelHost::Values();
        if (patterns.Add(in, out, i + 1) != NorvelHost::PatternStore::Added::Yes) {
            error = "no memory for a copy of " + std::to_string(rows) + " patterns";
            return false;
        }
    }
    return true;
}

namespace {

const char* StopName(NorvelHost::Trainer::Stop stop) {
    switch (stop) {
        case NorvelHost::Trainer::Stop::Epochs: return "epochs";
        case NorvelHost::Trainer::Stop::Goal: return "goal";
        case NorvelHost::Trainer::Stop::Patience: return "patience";
        case NorvelHost::Trainer::Stop::Failed: return "failed";
        case NorvelHost::Trainer::Stop::Interrupted: return "interrupted";
        case NorvelHost::Trainer::Stop::Running: break;
    }
    return "running";
}

}  // namespace

bool Training::Run(const Callback& callback, History& history) {
    // A reused history starts empty, so a failure in the checks below leaves no figures from an
    // earlier run.
    history = History();
    const auto start = std::chrono::steady_clock::now();
    Norvel::Paradigm& paradigm = network_.Paradigm();
    NorvelHost::NetworkDriver driver(paradigm);
    NorvelHost::NetworkDriver::Ends ends;
    if (!NorvelHost::SweepRule::Check(paradigm, error_)) return false;
    // The order matters: sweeps are prepared only once the ends are found, and the trainer needs
    // those ends.
    if (!driver.FindEnds(ends) || !driver.PrepareSweeps()) {
        error_ = driver.Error();
        return false;
    }
    // The names must be filled in before the trainer is constructed from these settings.
    if (settings_.patternsName.empty()) settings_.patternsName = "row";
    if (settings_.testName.empty()) settings_.testName = "test row";
    NorvelHost::Trainer trainer(paradigm, ends, patterns_, hasTest_ ? &test_ : nullptr, settings_);
    NorvelHost::Trainer::EpochResult epoch;
    bool stoppedByCallback = false;
    while (trainer.Step(epoch)) {
        history.errors.push_back(epoch.error);
        if (epoch.tested) history.testErrors.push_back(epoch.testError);
        // The epoch is recorded before the callback sees it, so the one it stops at still counts.
        // An empty callback is tested first because calling it would throw.
        if (callback && !callback(epoch)) {
            stoppedByCallback = true;
            break;
        }
    }
    // The epoch that failed is counted, with its error.
    if (trainer.Stopped() == NorvelHost::Trainer::Stop::Failed && trainer.Epoch() > history.errors.size()) {
        // Step returns false for a failing epoch, so the loop never recorded it: with 4 errors
        // stored and Epoch() at 5, the fifth is added here. If the counts agree, nothing is added.
        // testErrors gets no matching entry.
        history.errors.push_back(trainer.LastError());
    }
    history.epochs = trainer.Epoch();
    history.bestEpoch = trainer.BestEpoch();
    history.bestTestError = trainer.BestTestError();
    history.patternsDone = trainer.PatternsDone();
    // The callback's stop wins over the trainer's own state, which may still be Running.
    history.stopped = stoppedByCallback ? "callback" : StopName(trainer.Stopped());
    if (trainer.Stopped() == NorvelHost::Trainer::Stop::Failed) {
        error_ = trainer.Error();
        history.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return false;
    }
    // The best epoch's network, where one was kept, replaces the last.
    if (settings_.keepBest && trainer.BestEpoch() != 0) {
        // A reference, so the text loaded into the network is also what the history hands back.
        std::string& document = history.bestDocument;
        if (!trainer.Result(document, error_)) return false;
        if (!network_.Replace(document, "(best epoch)")) {
            error_ = network_.Error();
            return false;
        }
    }
    history.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return true;
}

}  // namespace NorvelPython
