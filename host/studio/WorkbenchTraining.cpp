#include "Workbench.h"

#include "Evaluation.h"
#include "NumberText.h"
#include "Trainer.h"
#include "WorkbenchShared.h"

namespace NorvelStudio {

using nlohmann::json;
using Norvel::IDX;
using Norvel::ParInfo;
using Norvel::ULong;
using NorvelHost::NetworkDriver;
using namespace WorkbenchShared;

// ---- training

json Workbench::RunState() const {
    static const char* const names[] = {"idle", "running", "paused", "finished"};
    json out = {{"state", names[static_cast<int>(run_.state)]},
                {"epoch", run_.epoch},
                {"error", run_.error},
                {"testError", run_.testError >= 0.0 ? json(run_.testError) : json(nullptr)},
                {"epochsPerSecond", run_.rate},
                {"reason", run_.reason},
                {"trainSet", run_.trainSet},
                {"testSet", run_.testSet ? json(run_.testSet) : json(nullptr)},
                {"goal", run_.hasGoal ? json(run_.goal) : json(nullptr)},
                {"maxEpochs", run_.maxEpochs},
                {"changes", changes_},
                {"sequence", run_.published},
                {"seconds", run_.seconds + (run_.state == RunState::Running
                                                ? std::chrono::duration<double>(std::chrono::steady_clock::now() -
                                                                                run_.runningSince).count()
                                                : 0.0)}};
    if (!run_.evaluation.is_null()) out["evaluation"] = run_.evaluation;
    return out;
}

void Workbench::Publish() {
    ++run_.published;
    board_.Publish(RunState(), run_.curveRestart ? run_.curve : run_.unpublished, run_.curveRestart);
    run_.unpublished.clear();
    run_.curveRestart = false;
}

bool Workbench::StartRun(const json& settings, bool stepOnly, std::string& error) {
    if (run_.state == RunState::Running) {
        error = "training is running already";
        return false;
    }
    const bool resume = run_.state == RunState::Paused;
    Run next;
    if (resume) next = run_;
    RunRates rates;
    if (!ReadRunSettings(settings, resume, next, rates, error) || !PrepareRun(next, rates, error) ||
        !ResetRun(next, resume, error)) {
        return false;
    }
    next.state = RunState::Running;
    if (!resume) next.seconds = 0.0;
    next.runningSince = std::chrono::steady_clock::now();
    next.stepOnly = stepOnly;
    next.reason.clear();
    next.evaluation = nullptr;
    next.rateStart = std::chrono::steady_clock::now();
    next.rateEpoch = next.epoch;
    next.published = run_.published;
    run_ = std::move(next);
    ++changes_;
    unsaved_ = true;
    Publish();
    return true;
}

bool Workbench::ReadRunSettings(const json& settings, bool resume, Run& next, RunRates& rates, std::string& error) {
    if (!resume || settings.contains("trainSet")) {
        PatternSet* set = FindSet(settings, "trainSet", error);
        if (set == nullptr) return false;
        next.trainSet = set->id;
    }
    if (settings.contains("testSet")) {
        next.testSet = 0;
        if (!settings["testSet"].is_null()) {
            PatternSet* test = FindSet(settings, "testSet", error);
            if (test == nullptr) return false;
            next.testSet = test->id;
        }
    }
    std::uint64_t maxEpochs = 0, patience = 0;
    if (!ReadCount(settings, "epochs", resume ? next.maxEpochs : 1000, std::uint64_t(1) << 40, maxEpochs, error) ||
        !ReadCount(settings, "patience", resume ? next.patience : 0, std::uint64_t(1) << 40, patience, error)) {
        return false;
    }
    bool hasGoal = false;
    double goal = 0;
    if (!ReadReal(settings, "eta", rates.hasEta, rates.eta, error) ||
        !ReadReal(settings, "alpha", rates.hasAlpha, rates.alpha, error) ||
        !ReadReal(settings, "goal", hasGoal, goal, error)) {
        return false;
    }
    if (settings.contains("goal")) {
        next.hasGoal = hasGoal;
        next.goal = goal;
    }
    if (settings.contains("shuffle")) {
        if (!settings["shuffle"].is_boolean()) {
            error = "\"shuffle\" must be true or false";
            return false;
        }
        next.shuffle = settings["shuffle"].get<bool>();
    }
    std::uint64_t seed = 0;
    if (!ReadCount(settings, "seed", resume ? next.seed : 0, 0xFFFFFFFFu, seed, error)) return false;
    next.seed = static_cast<std::uint32_t>(seed);
    next.maxEpochs = maxEpochs;
    next.patience = patience;
    if (next.patience > 0 && next.testSet == 0) {
        error = "patience needs a test set";
        return false;
    }
    return true;
}

bool Workbench::PrepareRun(const Run& next, const RunRates& rates, std::string& error) {
    NetworkDriver::Ends ends;
    if (!Ends(ends, error)) return false;
    for (std::uint64_t id : {next.trainSet, next.testSet}) {
        if (id == 0) continue;
        json key = {{"set", id}};
        PatternSet* s = FindSet(key, "set", error);
        if (s == nullptr || !ParseSet(*s, error)) return false;
        if (!s->file.HasTargets()) {
            error = s->name + ": the patterns hold no targets to learn or test against";
            return false;
        }
    }
    if (!driver_->PrepareSweeps() || (rates.hasEta && !driver_->SetGeneralReal("Eta", rates.eta)) ||
        (rates.hasAlpha && !driver_->SetGeneralReal("Alpha", rates.alpha))) {
        error = driver_->Error();
        return false;
    }
    return true;
}

bool Workbench::ResetRun(Run& next, bool resume, std::string& error) {
    if (!resume) {
        // One undo step goes back to the network before the run.
        if (!Remember("training", error)) return false;
        next.epoch = 0;
        next.curve.clear();
        next.curveStride = 1;
        next.curveRestart = true;
        next.bestTest = -1.0;
        next.testError = -1.0;
        next.position = 0;
        next.sum = 0.0;
    }
    json key = {{"set", next.trainSet}};
    const auto& patterns = FindSet(key, "set", error)->file.Patterns();
    const std::size_t n = patterns.Size();
    next.prefetch = patterns.AllValues().size * sizeof(double) > kPrefetchAbove;
    if (next.order.size() != n || !resume) {
        next.order.resize(n);
        for (std::size_t k = 0; k < n; ++k) next.order[k] = k;
        if (next.shuffle) next.order = NorvelHost::Trainer::Order(n, next.seed, next.epoch + 1);
        next.position = 0;
        next.sum = 0.0;
    }
    return true;
}

void Workbench::FailRun(const std::string& message) {
    Finish("stopped: " + message);
}

void Workbench::LeaveRunning(enum RunState state) {
    if (run_.state == RunState::Running) {
        run_.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - run_.runningSince).count();
    }
    run_.state = state;
}

void Workbench::Finish(const std::string& reason) {
    LeaveRunning(RunState::Finished);
    run_.reason = reason;
    run_.position = 0;
    run_.sum = 0.0;
    json evaluation = json::object();
    for (std::uint64_t id : {run_.trainSet, run_.testSet}) {
        if (id == 0) continue;
        json key = {{"set", id}};
        std::string error;
        PatternSet* s = FindSet(key, "set", error);
        json e;
        if (s != nullptr && EvaluateSet(*s, e, error)) evaluation[id == run_.trainSet ? "train" : "test"] = e;
    }
    run_.evaluation = evaluation;
    Publish();
}

bool Workbench::TestError(const PatternSet& set, double& error, std::string& message) {
    // Passes forward leave activations that a tract from a layer to itself
    // reads in the next step: learning goes on from those it had, and the
    // error is summed as the command line's trainer sums it.
    std::vector<double> activations;
    if (!driver_->ReadActivations(activations)) {
        message = driver_->Error();
        return false;
    }
    NorvelHost::Evaluation evaluation(ends_.outputNodes.size());
    if (!evaluation.Measure(*driver_, ends_, set.file.Patterns(), set.name, message)) return false;
    if (!driver_->WriteActivations(activations)) {
        message = driver_->Error();
        return false;
    }
    error = evaluation.Result().sumSquaredError;
    return true;
}

void Workbench::EndEpoch() {
    Run& r = run_;
    ++r.epoch;
    r.error = r.sum;
    r.sum = 0.0;
    r.position = 0;
    ProgressBoard::Point point{r.epoch, r.error, -1.0};
    if (r.testSet != 0) {
        json key = {{"set", r.testSet}};
        std::string error;
        PatternSet* s = FindSet(key, "set", error);
        double test = 0.0;
        if (s == nullptr || !TestError(*s, test, error)) {
            FailRun(error);
            return;
        }
        r.testError = test;
        point.test = test;
        if (r.bestTest < 0.0 || test < r.bestTest) {
            r.bestTest = test;
            r.bestEpoch = r.epoch;
        }
    }
    if (r.epoch % r.curveStride == 0) {
        if (r.curve.size() >= kMaxCurvePoints) {
            // Every other point goes; later points come half as often.
            std::vector<ProgressBoard::Point> thinned;
            for (std::size_t k = 1; k < r.curve.size(); k += 2) thinned.push_back(r.curve[k]);
            r.curve = std::move(thinned);
            r.curveStride *= 2;
            r.curveRestart = true;
            r.unpublished.clear();
        }
        if (r.epoch % r.curveStride == 0) {
            r.curve.push_back(point);
            if (!r.curveRestart) r.unpublished.push_back(point);
        }
    }
    // Shuffled as the command line shuffles: each epoch's order a function
    // of the seed and the epoch alone.
    if (r.shuffle) r.order = NorvelHost::Trainer::Order(r.order.size(), r.seed, r.epoch + 1);
    if (r.hasGoal && r.error <= r.goal) {
        Finish("reached the goal");
    } else if (r.maxEpochs > 0 && r.epoch >= r.maxEpochs) {
        Finish("ran all " + std::to_string(r.maxEpochs) + " epochs");
    } else if (r.patience > 0 && r.epoch - r.bestEpoch >= r.patience) {
        Finish("no better on the test set for " + std::to_string(r.patience) + " epochs (best at epoch " +
               std::to_string(r.bestEpoch) + ")");
    } else if (r.stepOnly) {
        LeaveRunning(RunState::Paused);
        r.reason = "one epoch";
        json evaluation = json::object();
        for (std::uint64_t id : {r.trainSet, r.testSet}) {
            if (id == 0) continue;
            json key = {{"set", id}};
            std::string error;
            PatternSet* s = FindSet(key, "set", error);
            json e;
            if (s != nullptr && EvaluateSet(*s, e, error)) evaluation[id == r.trainSet ? "train" : "test"] = e;
        }
        r.evaluation = evaluation;
    }
}

void Workbench::TrainSlice(std::chrono::microseconds budget) {
    using Clock = std::chrono::steady_clock;
    if (run_.state != RunState::Running) return;
    const Clock::time_point start = Clock::now();
    const Clock::time_point deadline = start + budget;
    json key = {{"set", run_.trainSet}};
    std::string error;
    PatternSet* set = FindSet(key, "set", error);
    if (set == nullptr) {
        FailRun(error);
        return;
    }
    const auto& patterns = set->file.Patterns();
    std::uint64_t sinceLook = 0;
    Clock::time_point lastLook = start;
    while (run_.state == RunState::Running) {
        const NorvelHost::PatternSet::Pattern p = patterns[run_.order[run_.position]];
        if (run_.prefetch) {
            const auto next = patterns[run_.order[run_.position + 1 < patterns.Size() ? run_.position + 1 : 0]];
            NetworkDriver::Prefetch(next.inputs);
            NetworkDriver::Prefetch(next.targets);
        }
        double patternError = 0.0;
        if (!driver_->TrainPattern(ends_, p.inputs, p.targets, patternError)) {
            FailRun(set->name + ":" + std::to_string(p.line) + ": " + driver_->Error());
            break;
        }
        run_.sum += patternError;
        if (++run_.position == patterns.Size()) EndEpoch();
        // The clock is read every `stride` patterns, the stride chosen so that
        // a look comes about every 0.2 ms to 1 ms.
        if (++sinceLook >= run_.stride) {
            const Clock::time_point now = Clock::now();
            const auto gap = now - lastLook;
            if (gap < std::chrono::microseconds(200) && run_.stride < (1u << 20)) run_.stride *= 2;
            if (gap > std::chrono::milliseconds(1) && run_.stride > 1) run_.stride /= 2;
            sinceLook = 0;
            lastLook = now;
            if (now >= deadline) break;
        }
    }
    const Clock::time_point end = Clock::now();
    const double seconds = std::chrono::duration<double>(end - run_.rateStart).count();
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
    const json settings = request.contains("settings") ? request["settings"] : json::object();
    if (!settings.is_object()) return Fail("\"settings\" must be an object");
    if (action == "start" || action == "step") {
        if (!StartRun(settings, action == "step", error)) return Fail(error);
    } else if (action == "pause") {
        if (run_.state != RunState::Running) return Fail("training is not running");
        LeaveRunning(RunState::Paused);
        run_.reason = "paused";
        json evaluation = json::object();
        for (std::uint64_t id : {run_.trainSet, run_.testSet}) {
            if (id == 0) continue;
            json key = {{"set", id}};
            PatternSet* s = FindSet(key, "set", error);
            json e;
            if (s != nullptr && EvaluateSet(*s, e, error)) evaluation[id == run_.trainSet ? "train" : "test"] = e;
        }
        run_.evaluation = evaluation;
        Publish();
    } else if (action == "stop") {
        if (run_.state != RunState::Running && run_.state != RunState::Paused) return Fail("training is not running");
        Finish("stopped");
    } else {
        return Fail("\"action\" is start, step, pause or stop, not \"" + action + "\"");
    }
    return {{"run", RunState()}};
}

json Workbench::Status(const json&) { return {{"run", RunState()}}; }

bool Workbench::EvaluateSet(const PatternSet& set, json& out, std::string& error) {
    NetworkDriver::Ends ends;
    if (!Ends(ends, error)) return false;
    if (!set.file.HasTargets()) {
        error = set.name + ": the patterns hold no targets";
        return false;
    }
    // The command line's evaluation, so that both show the same figures.
    NorvelHost::Evaluation evaluation(ends.outputNodes.size());
    if (!evaluation.Measure(*driver_, ends, set.file.Patterns(), set.name, error)) return false;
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
    PatternSet* set = FindSet(request, "set", error);
    if (set == nullptr || !ParseSet(*set, error)) return Fail(error);
    json out;
    if (!EvaluateSet(*set, out, error)) return Fail(error);
    return {{"evaluation", out}};
}

}  // namespace NorvelStudio
