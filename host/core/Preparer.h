#ifndef NORVEL_HOST_PREPARER_H
#define NORVEL_HOST_PREPARER_H

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "PatternStore.h"
#include "Preparation.h"

namespace NorvelHost {

// Makes a training set (and a test set) of a CSV file with a header: the
// target column and the inputs chosen by name; numeric inputs scaled by the
// training part's statistics, categorical ones one-hot; a categorical target
// one-hot with its class names, a numeric one mapped into the logistic's
// range; a split stratified by class when the target is one. Plain data in
// and out: the command line, the studio and the Python module share it.
//
// A column is numeric when its first value is a number (or categorical when
// named in `categorical`); a later value that is not a number is unreadable.
// The rows are held in memory, 8 bytes a used value, within `bound`.
class Preparer {
public:
    struct Options {
        std::string target;
        std::vector<std::string> inputs;       // empty: every other column
        std::vector<std::string> categorical;  // read as categories whatever they hold
        Preparation::Scale scale = Preparation::Scale::MinMax;
        double split = 0.0;  // the training part's share, 0 < split < 1; 0: no split
        bool hasSeed = false;
        std::uint32_t seed = 0;  // drawn from the system when a split has none
        bool dropMissing = false;
        std::size_t bound = PatternStore::kDefaultBound;
    };
    struct Result {
        Preparation preparation;
        PatternStore train;
        PatternStore test;
        std::size_t rows = 0;     // rows read (after the header)
        std::size_t dropped = 0;  // of them, left out for missing or unreadable values
        // What a person should know: dropped rows, constant columns, classes
        // of one row, a numeric target that looks like classes.
        std::vector<std::string> notes;
    };

    // False with `error` ("name:line:column: what") when the file cannot be
    // prepared as asked; `result` is then unspecified.
    static bool Prepare(std::istream& csv, const std::string& name, const Options& options, Result& result,
                        std::string& error);

    // The seed a split without one uses: from the system's random source.
    static std::uint32_t DrawSeed();
    // One pattern as a line of a pattern file (inputs, then targets; each
    // value in the shortest text that reads back as itself), appended.
    static void AppendPatternLine(std::string& text, Values inputs, Values targets);
};

}  // namespace NorvelHost

#endif
