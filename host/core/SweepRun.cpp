/*
 * Turns one combination of sweep values into a trained network and its figures. Run has Start load
 * or rebuild the network, then steps a Trainer until it stops, copying each epoch's errors into
 * the Result. Start hands the seed back so that the same number can order shuffled epochs. Each
 * way out of Run goes through one local function that sets ok, the reason and the time.
 */
#include "SweepRun.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <memory>

#include "Document.h"
#include "SweepRule.h"
#include "NetworkBuilder.h"
#include "NetworkDriver.h"
#include "norvel/ParInfo.h"

namespace NorvelHost {

namespace {

bool ParseSeed(const std::string& text, std::uint32_t& seed) {
    // Ten digits are enough for 4294967295, and even 9999999999 fits in 64 bits, so the sum below
    // cannot overflow before the range check.
    if (text.empty() || text.size() > 10) return false;
    std::uint64_t v = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (v > 0xFFFFFFFFull) return false;
    seed = static_cast<std::uint32_t>(v);
    return true;
}

// The General values of `from` into `to`, by catalogue number.
void CopyGeneral(Norvel::Paradigm& from, Norvel::Paradigm& to) {
    // One number means the same parameter in both networks because Start creates both from the
    // same module.
    const auto* list = from.GetParameterInfo(Norvel::kTypeGeneral, 0);
    if (list == nullptr) return;
    for (std::size_t i = 0; i < list->size(); ++i) {
        const Norvel::ParInfo* entry = (*list)[i];
        if (entry == nullptr || !entry->IsParameter()) continue;
        const Norvel::ParInfo* value = from.GetParameter(static_cast<Norvel::ULong>(i), NetworkDriver::General());
        if (value == nullptr) continue;
        Norvel::ParInfo copy(*value);
        to.SetParameter(static_cast<Norvel::ULong>(i), NetworkDriver::General(), &copy);
    }
}

}  // namespace

double SweepRun::Result::Score() const {
    // Lower scores are better, so infinity puts a failed run behind those with a finite error.
    if (!ok) return std::numeric_limits<double>::infinity();
    return tested ? bestTestError : finalError;
}

bool SweepRun::Start(ParadigmModule& module, const std::string& base, const SweepPlan::Run& values,
                     ParadigmModule::ParadigmPtr& paradigm, bool& seeded, std::uint32_t& seed, std::string& error) {
    ParadigmModule::ParadigmPtr given = module.Create();
    if (!given) {
        error = module.Error();
        return false;
    }
    if (!Document::Load(*given, base, "the sweep's network", error)) return false;
    const std::string* hidden = nullptr;
    seeded = false;
    for (const auto& v : values) {
        if (v.first == "hidden") hidden = &v.second;
        if (v.first == "seed") {
            if (!ParseSeed(v.second, seed)) {
                error = "seed '" + v.second + "' is no whole number from 0 to 4294967295";
                return false;
            }
            seeded = true;
        }
    }
    if (hidden == nullptr && !seeded) {
        paradigm = std::move(given);
    } else {
        NetworkBuilder::Plan plan;
        if (!NetworkBuilder::Describe(*given, plan, error)) return false;
        NetworkDriver driver(*given);
        NetworkDriver::Ends ends;
        if (!SweepRule::Check(*given, error)) return false;
        // Looked up again because Check keeps the ends it finds to itself.
        if (!driver.FindEnds(ends)) {
            error = driver.Error();
            return false;
        }
        if (hidden != nullptr) {
            std::vector<std::pair<std::uint32_t, std::uint32_t>> shapes;
            if (!SweepPlan::ParseHidden(*hidden, shapes, error)) return false;
            // The hidden layers: all but the two ends, in enumeration order.
            std::vector<std::size_t> inner;
            const std::vector<Norvel::IDX> layers = driver.Children(Norvel::kTypeLayer, NetworkDriver::General());
            // The positions gathered here index plan.layers below, so Describe and Children must
            // list the layers in the same order. With four layers whose ends are at 0 and 3, inner
            // is {1, 2}, and "16-8" gives layer 1 the width 16 and layer 2 the width 8.
            for (std::size_t i = 0; i < layers.size(); ++i) {
                if (layers[i] != ends.input && layers[i] != ends.output) inner.push_back(i);
            }
            if (inner.size() != shapes.size()) {
                error = "hidden '" + *hidden + "' gives " + std::to_string(shapes.size()) +
                        " hidden layers, but the network has " + std::to_string(inner.size());
                return false;
            }
            for (std::size_t k = 0; k < inner.size(); ++k) plan.layers[inner[k]] = {shapes[k].first, shapes[k].second};
        }
        double initWts = 0.0;
        plan.hasSeed = true;
        plan.seed = seeded ? seed : 1;
        plan.hasInitWts = driver.GetGeneralReal("InitWts", initWts);
        plan.initWts = initWts;
        paradigm = module.Create();
        if (!paradigm) {
            error = module.Error();
            return false;
        }
        // The General values first: the range the weights are drawn from is one.
        CopyGeneral(*given, *paradigm);
        if (!NetworkBuilder::Build(*paradigm, plan, error)) return false;
    }
    NetworkDriver driver(*paradigm);
    // Set after the copied General values, so that the run's value replaces the network's.
    for (const auto& v : values) {
        if (v.first == "hidden" || v.first == "seed") continue;
        if (!driver.SetGeneral(v.first, v.second)) {
            error = driver.Error();
            return false;
        }
    }
    // Checked on the finished network, because new shapes or parameter values may change what the
    // module consents to.
    return SweepRule::Check(*paradigm, error);
}

void SweepRun::Run(ParadigmModule& module, const std::string& base, const SweepPlan::Run& values,
                   const PatternStore& patterns, const PatternStore* test, Trainer::Settings settings, Result& result) {
    result = Result();
    const auto start = std::chrono::steady_clock::now();
    // An empty text means success, so a failing path must bring a reason.
    auto finish = [&result, start](const std::string& failure) {
        result.ok = failure.empty();
        result.failure = failure;
        result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    ParadigmModule::ParadigmPtr paradigm;
    bool seeded = false;
    std::uint32_t seed = 0;
    std::string error;
    if (!Start(module, base, values, paradigm, seeded, seed, error)) return finish(error);
    NetworkDriver driver(*paradigm);
    NetworkDriver::Ends ends;
    if (!driver.FindEnds(ends) || !driver.PrepareSweeps()) return finish(driver.Error());
    if (seeded) settings.seed = seed;
    // These settings are a copy, so the caller's stay as they are. Left in place, the checkpoint
    // path would be shared by the runs, and resumeAfter would make a new network skip epochs.
    settings.checkpoint.clear();
    settings.checkpointEvery = 0;
    settings.resumeAfter = 0;
    Trainer trainer(*paradigm, ends, patterns, test, settings);
    Trainer::EpochResult epoch;
    // Step still returns true for the epoch that reaches a stop, so that epoch is recorded too;
    // the next call ends the loop.
    while (trainer.Step(epoch)) {
        result.errors.push_back(epoch.error);
        if (epoch.tested) {
            result.testErrors.push_back(epoch.testError);
            result.finalTestError = epoch.testError;
        }
    }
    result.tested = test != nullptr && !result.testErrors.empty();
    result.epochs = trainer.Epoch();
    result.finalError = trainer.LastError();
    result.bestEpoch = trainer.BestEpoch();
    result.bestTestError = trainer.BestTestError();
    switch (trainer.Stopped()) {
        case Trainer::Stop::Goal: result.stopped = "goal"; break;
        case Trainer::Stop::Patience: result.stopped = "patience"; break;
        case Trainer::Stop::Failed: result.stopped = "failed"; break;
        case Trainer::Stop::Interrupted: result.stopped = "interrupted"; break;
        default: result.stopped = "epochs"; break;
    }
    if (trainer.Stopped() == Trainer::Stop::Failed) {
        // An epoch whose error is not finite is counted, but Step returns false and the loop
        // misses it: failing so in epoch 3 gives 3 epochs and 2 errors, and the third is added
        // here. A pattern refused during epoch 3 leaves 2 and 2.
        if (result.errors.size() < result.epochs) result.errors.push_back(trainer.LastError());
        return finish(trainer.Error());
    }
    if (!trainer.Result(result.document, error)) return finish(error);
    finish("");
}

}  // namespace NorvelHost
