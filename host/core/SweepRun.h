#ifndef NORVEL_HOST_SWEEPRUN_H
#define NORVEL_HOST_SWEEPRUN_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ParadigmModule.h"
#include "PatternStore.h"
#include "SweepPlan.h"
#include "Trainer.h"

namespace NorvelHost {

// One run of a sweep, whole: the start network made from the sweep's
// network and the run's values, trained with its test set, and what came of
// it. A run that fails (a refused network or value, an error that is not
// finite) is a result with its reason; nothing of it reaches another run.
//
// The start: the sweep's network as its document gives it, with the run's
// General parameters set. With "seed" or "hidden" among the values, the
// network is built anew as `norvel new` builds it, with the same layers and
// tracts (the hidden layers' shapes from "hidden"), the first weights drawn
// with "seed" (1 where the run has none) from the network's InitWts range,
// and the network's General values. With shuffled epochs the run's seed
// orders them too.
class SweepRun {
public:
    struct Result {
        bool ok = false;
        std::string failure;  // why not, when !ok
        std::string stopped;  // "epochs", "goal", "patience", "failed"
        std::uint64_t epochs = 0;
        double finalError = 0.0;      // the last epoch's summed squared error
        bool tested = false;
        double finalTestError = 0.0;  // the last epoch's, with a test set
        double bestTestError = 0.0;
        std::uint64_t bestEpoch = 0;
        double seconds = 0.0;
        std::string document;  // the network the run gives (with keepBest, the best epoch's)
        std::vector<double> errors;
        std::vector<double> testErrors;

        // What runs are compared by: the lowest test error where there is
        // a test set, else the final training error; a failed run is last.
        double Score() const;
    };

    // `base` is the sweep's network document; `settings` the training's
    // (epochs, goal, shuffle, patience, keepBest, precision); its seed is
    // the shuffle seed of runs without one.
    static void Run(ParadigmModule& module, const std::string& base, const SweepPlan::Run& values,
                    const PatternStore& patterns, const PatternStore* test, Trainer::Settings settings, Result& result);

private:
    static bool Start(ParadigmModule& module, const std::string& base, const SweepPlan::Run& values,
                      ParadigmModule::ParadigmPtr& paradigm, bool& seeded, std::uint32_t& seed, std::string& error);
};

}  // namespace NorvelHost

#endif
