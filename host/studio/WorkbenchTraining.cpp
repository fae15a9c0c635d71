/*
 * Trains the network in short slices, so that other commands can be answered in between. Train
 * starts, pauses or stops a run; StartRun checks the settings and sets up the trainer. TrainSlice
 * then has to be called repeatedly: it advances the trainer until its time is used up and hands
 * each finished epoch to Record, which extends the error curve and may end the run through Finish.
 * The methods share run_, the state of the run, and trainer_, which lives on through a pause but
 * not past the end. Publish passes state and curve to the board.
 */
#include "Workbench.h"

#include <limits>

#include "Evaluation.h"
#include "NumberText.h"
#include "Trainer.h"
#include "WorkbenchShared.h"

namespace NorvelStudio {

using namespace WorkbenchShared;
using NorvelHost::Trainer;

namespace {

// The page's "no limit" (0 epochs) as the trainer's last epoch.
constexpr std::uint64_t kNoLimit = std::numeric_limits<std::uint64_t>::max();

// Undoes the mapping made in ReadRunSettings, so the page gets back the 0 it sent.
std::uint64_t PageEpochs(std::uint64_t epochs) { return epochs == kNoLimit ? 0 : epochs; }

}  // namespace

// ---- training: the command line's trainer, run in slices between commands

json Workbench::RunState() const {
    // Indexed by the state's numeric value, so the names must stay in the order of the
    // enumerators.
    static const char* const names[] = {"idle", "running", "paused", "finished"};
    const Trainer::Settings& s = run_.settings;
    // A negative test error and a test set of 0 both mean "none" and are sent as null. The seconds
    // are those of earlier stretches plus the one in progress: 12 s before a pause and 3 s since
    // resuming show as 15.
    json out = {{"state", names[static_cast<int>(run_.state)]},
                {"epoch", run_.epoch},
                {"error", run_.error},
                {"testError", run_.testError >= 0.0 ? json(run_.testError) : json(nullptr)},
                {"epochsPerSecond", run_.rate},
                {"reason", run_.reason},
                {"trainSet", run_.trainSet},
                {"testSet", run_.testSet ? json(run_.testSet) : json(nullptr)},
                {"goal", s.hasGoal ? json(s.goal) : json(nullptr)},
                {"maxEpochs", PageEpochs(s.epochs)},
                {"changes", changes_},
                {"unsaved", unsaved_},
                {"sequence", run_.published},
                {"seconds", run_.seconds + (run_.state == RunState::Running
                                                ? std::chrono::duration<double>(std::chrono::steady_clock::now() -
                                                                                run_.runningSince).count()
                                                : 0.0)}};
    if (!run_.evaluation.is_null()) out["evaluation"] = run_.evaluation;
    return out;
}

// Sends only the points added since the last call, or the whole curve when it was restarted or
// thinned. The sequence number is raised first, so that the state sent already carries it.
void Workbench::Publish() {
    ++run_.published;
    board_.Publish(RunState(), run_.curveRestart ? run_.curve : run_.unpublished, run_.curveRestart);
    run_.unpublished.clear();
    run_.curveRestart = false;
}

// Starts a new run or resumes a paused one. The new state is built in a separate Run, and run_ is
// replaced only at the end, so a refused setting leaves the paused run's record as it was.
bool Workbench::StartRun(const json& settings, bool stepOnly, std::string& error) {
    if (run_.state == RunState::Running) {
        error = "training is running already";
        return false;
    }
    const bool resume = run_.state == RunState::Paused && trainer_ != nullptr;
    Run next;
    // A resumed run begins with the paused run's settings, curve and counts; the request then
    // changes only the fields it names.
    if (resume) next = run_;
    RunRates rates;
    if (!ReadRunSettings(settings, resume, next, rates, error) || !PrepareRun(next, rates, error)) return false;
    if (!resume) {
        // One undo step goes back to the network before the run.
        if (!Remember("training", error)) return false;
        next.epoch = 0;
        next.curve.clear();
        next.curveStride = 1;
        next.curveRestart = true;
        next.testError = -1.0;
        next.seconds = 0.0;
    }
    // Must come before run_ is replaced, because MakeTrainer compares the new sets with those of
    // the paused run.
    if (!MakeTrainer(next, resume, error)) return false;
    next.state = RunState::Running;
    next.runningSince = std::chrono::steady_clock::now();
    next.stepOnly = stepOnly;
    next.reason.clear();
    next.evaluation = nullptr;
    // The speed is measured from here, so the time spent paused does not lower it.
    next.rateStart = std::chrono::steady_clock::now();
    next.rateEpoch = next.epoch;
    // The sequence goes on across runs, so a new run does not begin again at a number already
    // sent.
    next.published = run_.published;
    run_ = std::move(next);
    ++changes_;
    unsaved_ = true;
    Publish();
    return true;
}

// Reads the request over what the new Run already holds. For a new run the training set is
// required and missing numbers get defaults; for a resumed one missing fields keep their values.
bool Workbench::ReadRunSettings(const json& settings, bool resume, Run& next, RunRates& rates, std::string& error) {
    Trainer::Settings& s = next.settings;
    if (!resume || settings.contains("trainSet")) {
        UploadedPatterns* set = FindSet(settings, "trainSet", error);
        if (set == nullptr) return false;
        next.trainSet = set->id;
    }
    // Null takes the test set away, while a missing field leaves it as it was.
    if (settings.contains("testSet")) {
        next.testSet = 0;
        if (!settings["testSet"].is_null()) {
            UploadedPatterns* test = FindSet(settings, "testSet", error);
            if (test == nullptr) return false;
            next.testSet = test->id;
        }
    }
    std::uint64_t epochs = 0, patience = 0;
    if (!ReadCount(settings, "epochs", resume ? PageEpochs(s.epochs) : 1000, std::uint64_t(1) << 40, epochs, error) ||
        !ReadCount(settings, "patience", resume ? s.patience : 0, std::uint64_t(1) << 40, patience, error)) {
        return false;
    }
    bool hasGoal = false;
    double goal = 0;
    // The learning rates are not part of the trainer's settings. They go back with flags, so that
    // PrepareRun writes only those that were given.
    if (!ReadReal(settings, "eta", rates.hasEta, rates.eta, error) ||
        !ReadReal(settings, "alpha", rates.hasAlpha, rates.alpha, error) ||
        !ReadReal(settings, "goal", hasGoal, goal, error)) {
        return false;
    }
    // ReadReal treats null and missing alike, so the key itself is looked up: null clears the
    // goal, missing keeps it.
    if (settings.contains("goal")) {
        s.hasGoal = hasGoal;
        s.goal = goal;
    }
    if (settings.contains("shuffle")) {
        if (!settings["shuffle"].is_boolean()) {
            error = "\"shuffle\" must be true or false";
            return false;
        }
        s.shuffle = settings["shuffle"].get<bool>();
    }
    std::uint64_t seed = 0;
    if (!ReadCount(settings, "seed", resume ? s.seed : 0, 0xFFFFFFFFu, seed, error)) return false;
    // The limit above fits 32 bits, so the cast loses nothing.
    s.seed = static_cast<std::uint32_t>(seed);
    s.epochs = epochs == 0 ? kNoLimit : epochs;
    s.patience = patience;
    s.precision = kDigits;
    // Tested last, when both values are settled. This also catches a resumed run that keeps its
    // patience but drops its test set.
    if (s.patience > 0 && next.testSet == 0) {
        error = "patience needs a test set";
        return false;
    }
    return true;
}

bool Workbench::PrepareRun(const Run& next, const RunRates& rates, std::string& error) {
    NetworkDriver::Ends ends;
    if (!Ends(ends, error)) return false;
    // Both sets are looked up and parsed before training begins, so a bad test set is reported now
    // and not after the first epoch. An id of 0 means no set.
    for (std::uint64_t id : {next.trainSet, next.testSet}) {
        if (id == 0) continue;
        json key = {{"set", id}};
        UploadedPatterns* s = FindSet(key, "set", error);
        if (s == nullptr || !ParseSet(*s, error)) return false;
        if (ends.targets && !s->file.HasTargets()) {
            error = s->name + ": the patterns hold no targets to learn or test against";
            return false;
        }
    }
    // The sweeps are prepared first, then the given rates are written into the network. The first
    // failure skips the rest.
    if (!driver_->PrepareSweeps() || (rates.hasEta && !driver_->SetGeneralReal("Eta", rates.eta)) ||
        (rates.hasAlpha && !driver_->SetGeneralReal("Alpha", rates.alpha))) {
        error = driver_->Error();
        return false;
    }
    return true;
}

// Keeps the paused trainer when both sets are unchanged, and otherwise builds a new one. The sets
// are looked up again by id, and their names go into the settings.
bool Workbench::MakeTrainer(Run& next, bool resume, std::string& error) {
    json trainKey = {{"set", next.trainSet}}, testKey = {{"set", next.testSet}};
    UploadedPatterns* train = FindSet(trainKey, "set", error);
    UploadedPatterns* test = next.testSet != 0 ? FindSet(testKey, "set", error) : nullptr;
    if (train == nullptr || (next.testSet != 0 && test == nullptr)) return false;
    next.settings.patternsName = train->name;
    next.settings.testName = test != nullptr ? test->name : std::string();
    if (resume && next.trainSet == run_.trainSet && next.testSet == run_.testSet) {
        // The paused run goes on where it stopped, in the epoch it was in.
        trainer_->ChangeSettings(next.settings);
        return true;
    }
    // New sets start a new epoch; the epochs are counted on.
    next.settings.resumeAfter = resume ? next.epoch : 0;
    trainer_.reset(new Trainer(*paradigm_, ends_, train->file.Patterns(), test != nullptr ? &test->file.Patterns() : nullptr,
                               next.settings));
    return true;
}

// Adds the stretch just ended to the running time. It does so only when leaving the running state,
// so a second call, as when a paused run is stopped, adds nothing. The word enum is needed because
// a method is also called RunState and would hide the type.
void Workbench::LeaveRunning(enum RunState state) {
    if (run_.state == RunState::Running) {
        run_.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - run_.runningSince).count();
    }
    run_.state = state;
}

// Words the trainer's own reason for stopping. It must be called before Finish releases the
// trainer, or only "stopped" is left to say.
std::string Workbench::StopReason() const {
    if (!trainer_) return "stopped";
    const Trainer::Settings& s = trainer_->CurrentSettings();
    switch (trainer_->Stopped()) {
        case Trainer::Stop::Goal: return "reached the goal";
        case Trainer::Stop::Epochs: return "ran all " + std::to_string(s.epochs) + " epochs";
        case Trainer::Stop::Patience:
            return "no better on the test set for " + std::to_string(s.patience) + " epochs (best at epoch " +
                   std::to_string(trainer_->BestEpoch()) + ")";
        case Trainer::Stop::Failed: return "stopped: " + trainer_->Error();
        default: return "stopped";
    }
}

// Ends the run for good: the clock is stopped, the curve closed, the trainer released, and the
// final measurement made before the result is published.
void Workbench::Finish(const std::string& reason) {
    LeaveRunning(RunState::Finished);
    run_.reason = reason;
    // The curve ends where the run ended, whatever its stride.
    if (run_.epoch > 0 && (run_.curve.empty() || run_.curve.back().epoch < run_.epoch)) {
        const ProgressBoard::Point point{run_.epoch, run_.error, run_.testError};
        run_.curve.push_back(point);
        if (!run_.curveRestart) run_.unpublished.push_back(point);
    }
    trainer_.reset();
    EvaluateRun();
    Publish();
}

void Workbench::EvaluateRun() {
    json evaluation = json::object();
    for (std::uint64_t id : {run_.trainSet, run_.testSet}) {
        if (id == 0) continue;
        json key = {{"set", id}};
        std::string error;
        UploadedPatterns* s = FindSet(key, "set", error);
        json e;
        // A set that can't be found or measured is left out of the answer, and its error does not
        // fail the run.
        if (s != nullptr && EvaluateSet(*s, e, error)) evaluation[id == run_.trainSet ? "train" : "test"] = e;
    }
    run_.evaluation = evaluation;
}

// Takes over the result of one finished epoch, then decides whether the run goes on.
void Workbench::Record(const Trainer::EpochResult& epoch) {
    Run& r = run_;
    r.epoch = epoch.epoch;
    r.error = epoch.error;
    // The point carries -1 for an epoch without a test, while the run keeps showing the last test
    // error measured.
    ProgressBoard::Point point{r.epoch, r.error, -1.0};
    if (epoch.tested) {
        r.testError = epoch.testError;
        point.test = epoch.testError;
    }
    // The stride starts at 1 and only doubles, so it is a power of two and the mask tests for a
    // multiple: a stride of 4 keeps epochs 4, 8 and 12.
    if ((r.epoch & (r.curveStride - 1)) == 0) {
        if (r.curve.size() >= kMaxCurvePoints) {
            // Half the points go, the first, the last and the extremes
            // stay; later points come half as often.
            ProgressBoard::Thin(r.curve);
            r.curveStride *= 2;
            r.curveRestart = true;
            r.unpublished.clear();
        }
        // Tested again because the stride may just have doubled. With one point for each epoch the
        // curve is full at 2048; epoch 2049 thins it and is itself left out, and 2050 is the next
        // one kept.
        if ((r.epoch & (r.curveStride - 1)) == 0) {
            r.curve.push_back(point);
            if (!r.curveRestart) r.unpublished.push_back(point);
        }
    }
    // A stop of the trainer comes before the single step, so a step that reaches the goal finishes
    // the run instead of pausing it.
    if (trainer_->Stopped() != Trainer::Stop::Running) {
        Finish(StopReason());
    } else if (r.stepOnly) {
        LeaveRunning(RunState::Paused);
        r.reason = "one epoch";
        EvaluateRun();
    }
}

// Learns for about the given time, then publishes. It does nothing unless a run is going, so it
// may be called at any time.
void Workbench::TrainSlice(std::chrono::microseconds budget) {
    using Clock = std::chrono::steady_clock;
    if (run_.state != RunState::Running) return;
    if (!trainer_) {
        Finish("stopped");
        return;
    }
    const Clock::time_point start = Clock::now();
    const Clock::time_point deadline = start + budget;
    json key = {{"set", run_.trainSet}};
    std::string error;
    const UploadedPatterns* set = FindSet(key, "set", error);
    if (set == nullptr) {
        Finish("stopped: " + error);
        return;
    }
    const std::size_t total = set->file.Patterns().Size();
    // Whatever the slice learns leaves the network unlike any file.
    unsaved_ = true;
    std::uint64_t sinceLook = 0;
    Clock::time_point lastLook = start;
    Trainer::EpochResult epoch;
    while (run_.state == RunState::Running) {
        Trainer& trainer = *trainer_;
        const std::size_t before = trainer.Position();
        // Asks for no more patterns than remain until the next look at the clock. The count is put
        // back to 0 whenever it reaches the stride, so it is below the stride here.
        if (!trainer.Advance(static_cast<std::size_t>(run_.stride - sinceLook), epoch)) {
            Finish(StopReason());
            break;
        }
        // Worked out before Record, which may finish the run and destroy the trainer. When an
        // epoch has ended, the patterns learned are those that were left in it: from position 900
        // of 1000, that is 100.
        const std::size_t learned = epoch.epoch != 0 ? total - before : trainer.Position() - before;
        if (epoch.epoch != 0) Record(epoch);
        // The clock is read every `stride` patterns, the stride chosen so that
        // a look comes about every 0.2 ms to 1 ms.
        sinceLook += learned > 0 ? learned : 1;
        if (sinceLook >= run_.stride) {
            const Clock::time_point now = Clock::now();
            const auto gap = now - lastLook;
            // A stride of 64 that took 0.1 ms becomes 128, and one that took 1.5 ms becomes 32.
            // The limits keep it from reaching 0 or growing without end.
            if (gap < std::chrono::microseconds(200) && run_.stride < (1u << 20)) run_.stride *= 2;
            if (gap > std::chrono::milliseconds(1) && run_.stride > 1) run_.stride /= 2;
            sinceLook = 0;
            lastLook = now;
            // The deadline is checked only at a look, so a slice can overrun by the time of one
            // stride.
            if (now >= deadline) break;
        }
    }
    const Clock::time_point end = Clock::now();
    const double seconds = std::chrono::duration<double>(end - run_.rateStart).count();
    // Shorter spans are left to add up over several slices, which keeps the figure steady: 50
    // epochs in 0.5 s give 100 per second.
    if (seconds >= 0.25) {
        run_.rate = NorvelHost::NumberText::CountToReal(run_.epoch - run_.rateEpoch) / seconds;
        run_.rateStart = end;
        run_.rateEpoch = run_.epoch;
    }
    Publish();
}

json Workbench::Train(const json& request) {
    std::string action, error;
    if (!ReadText(request, "action", 20, action, error)) return Fail(error);
    // Missing settings count as empty, so a plain "start" resumes a paused run unchanged.
    const json settings = request.contains("settings") ? request["settings"] : json::object();
    if (!settings.is_object()) return Fail("\"settings\" must be an object");
    if (action == "start" || action == "step") {
        if (!StartRun(settings, action == "step", error)) return Fail(error);
    } else if (action == "pause") {
        if (run_.state != RunState::Running) return Fail("training is not running");
        // The trainer is kept, which is what lets a later "start" or "step" resume.
        LeaveRunning(RunState::Paused);
        run_.reason = "paused";
        EvaluateRun();
        Publish();
    } else if (action == "stop") {
        // A paused run can be stopped too, which gives it its final measurement.
        if (run_.state != RunState::Running && run_.state != RunState::Paused) return Fail("training is not running");
        Finish("stopped");
    } else {
        return Fail("\"action\" is start, step, pause or stop, not \"" + action + "\"");
    }
    return {{"run", RunState()}};
}

json Workbench::Status(const json&) { return {{"run", RunState()}}; }

// Measures the network on a set that must already be parsed, and needs targets to measure against.
bool Workbench::EvaluateSet(const UploadedPatterns& set, json& out, std::string& error) {
    NetworkDriver::Ends ends;
    if (!Ends(ends, error)) return false;
    if (!set.file.HasTargets()) {
        error = set.name + ": the patterns hold no targets";
        return false;
    }
    // The command line's evaluation, so that both show the same figures;
    // the activations its passes change are put back, so that a measurement
    // leaves the network as training left it.
    std::vector<double> activations;
    if (!driver_->ReadActivations(activations)) {
        error = driver_->Error();
        return false;
    }
    NorvelHost::Evaluation evaluation(ends.outputNodes.size());
    // The outcome is looked at only after the activations are back, so that a failed measurement
    // restores them as well.
    const bool measured = evaluation.Measure(*driver_, ends, set.file.Patterns(), set.name, error);
    if (!driver_->WriteActivations(activations)) {
        error = driver_->Error();
        return false;
    }
    if (!measured) return false;
    const NorvelHost::Evaluation::Summary r = evaluation.Result();
    out = {{"set", set.id},
           {"name", set.name},
           {"patterns", r.patterns},
           {"outputs", r.outputs},
           {"sumSquaredError", r.sumSquaredError},
           {"meanSquaredError", r.meanSquaredError},
           {"classification", r.classification},
           {"classes", r.classes},
           {"correct", r.correct},
           {"accuracy", r.accuracy},
           {"confusion", r.confusion}};
    return true;
}

json Workbench::Evaluate(const json& request) {
    std::string error;
    UploadedPatterns* set = FindSet(request, "set", error);
    // EvaluateSet does not parse, so a set not used before is parsed here.
    if (set == nullptr || !ParseSet(*set, error)) return Fail(error);
    json out;
    if (!EvaluateSet(*set, out, error)) return Fail(error);
    return {{"evaluation", out}};
}

}  // namespace NorvelStudio
