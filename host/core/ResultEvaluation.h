#ifndef NORVEL_HOST_RESULTEVALUATION_H
#define NORVEL_HOST_RESULTEVALUATION_H

#include <cstddef>
#include <string>
#include <vector>

#include "MapTally.h"
#include "NetworkDriver.h"
#include "PatternFile.h"
#include "Values.h"
#include "norvel/Paradigm.h"

namespace NorvelHost {

// What a paradigm that learns without targets makes of patterns: after each
// pass forward ("Upsweep") its per-pattern results, the General "TSE" and
// every General parameter its catalogue marks as a result
// (ParInfo::kAspectResult), averaged over the patterns; and where the
// patterns carry labels, how they fall on the output layer's units
// (MapTally: each unit's majority label, the accuracy of classifying a
// pattern by its winner's label). Plain data out, for every front end.
class ResultEvaluation {
public:
    struct Mean {
        std::string name;         // as the catalogue names it
        std::string description;  // the catalogue's
        double mean = 0.0;
    };
    struct Summary {
        std::size_t patterns = 0;
        std::vector<Mean> results;  // "TSE" first
        bool labelled = false;
        std::size_t correct = 0;
        double accuracy = 0.0;  // correct / patterns
        std::string layerName;  // the output layer, whose units win
        std::size_t width = 0;  // its grid
        std::size_t height = 0;
        std::vector<std::string> unitLabels;  // per unit, "" for one that won no pattern
    };

    ResultEvaluation(Norvel::Paradigm& paradigm, const NetworkDriver::Ends& ends);

    // The General parameters that are per-pattern results: "TSE", then those
    // the catalogue marks, in its order. False, with `error`, when there is
    // no "TSE".
    bool Prepare(std::string& error);
    // One pattern forward; `labels` its label columns (empty: none).
    bool Add(Values inputs, Values labels, std::string& error);
    // Every pattern of a file as it is read (after Begin).
    bool Measure(PatternFile& patterns, const std::string& name, std::string& error);

    Summary Result() const;

private:
    Norvel::Paradigm& paradigm_;
    NetworkDriver driver_;
    NetworkDriver::Ends ends_;
    std::vector<Norvel::ULong> numbers_;  // of the results
    std::vector<Mean> results_;
    std::vector<double> sums_;
    std::vector<double> outputs_;
    MapTally tally_;
    std::size_t patterns_ = 0;
    std::size_t width_ = 0;
    std::size_t height_ = 0;
};

}  // namespace NorvelHost

#endif
