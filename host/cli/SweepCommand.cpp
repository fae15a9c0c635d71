/*
 * Reads the command line of a sweep into the fields that the sweep then works from, and holds the
 * help text. Parse goes through the arguments once, storing each value as it meets it, and then
 * checks what can be judged only at the end: the two files, at least one grid, and a test set
 * where an option depends on one. It opens no file. Fields are changed along the way, so it needs
 * a fresh object, and after a failure only the error is of use.
 */
#include "SweepCommand.h"

#include "NumberText.h"

namespace NorvelHost {

namespace {

// Both bounds are allowed values. --jobs 0 fails against 1 to 4096 and is answered with "--jobs:
// '0' is not a whole number from 1 to 4096".
bool Whole(const std::string& option, const std::string& text, std::uint64_t low, std::uint64_t high,
           std::uint64_t& value, std::string& error) {
    if (!NumberText::ParseUnsigned(text, high, value) || value < low) {
        error = option + ": '" + text + "' is not a whole number from " + std::to_string(low) + " to " +
                std::to_string(high);
        return false;
    }
    return true;
}

}  // namespace

// The defaults named in this text are set by the field initialisers of the class, so a change to
// one has to be made in both places.
std::string SweepCommand::Usage() {
    return "Usage: norvel sweep NET PATTERNS --grid NAME=VALUES [--grid ...] [--sample N [--sample-seed S]]\n"
           "         [--test FILE] [--jobs N] [--epochs N] [--goal E] [--shuffle] [--seed S]\n"
           "         [--patience N] [--keep-best] [--precision P] [--plugin NAME]\n"
           "         [-o RESULTS.csv] [--best FILE] [--documents DIR]\n"
           "\n"
           "Trains NET on PATTERNS once for every combination of the values of the grids,\n"
           "each run a whole train with its test set, on worker processes of this machine,\n"
           "and writes a table: a row per run with its values, how it stopped, its epochs,\n"
           "final and best errors and time. A run that fails is a row with its reason.\n"
           "The results are the same whatever the number of workers.\n"
           "\n"
           "  --grid NAME=V1,V2,...  values of a General parameter (Eta, Alpha, ...), of\n"
           "                         seed (the seed the first weights are drawn with, as\n"
           "                         norvel new --seed draws them) or of hidden (the hidden\n"
           "                         layers: 8, 8x2, 16-8 for two); FROM..TO for whole numbers\n"
           "  --sample N             N runs drawn from the grids' values (with --sample-seed)\n"
           "  --test FILE            the test set, measured after every epoch\n"
           "  --jobs N               worker processes (default: one per core)\n"
           "  --epochs N --goal E --shuffle --patience N --keep-best\n"
           "                         as for norvel train; --seed S orders the shuffled epochs\n"
           "                         of runs without a seed of their own (default 1)\n"
           "  -o FILE                the table as CSV (default: standard output)\n"
           "  --best FILE            the best run's network: lowest test error, or\n"
           "                         with no test set lowest final error; the first of equals\n"
           "  --documents DIR        every run's network as DIR/run-N.nnml\n";
}

// When an option is repeated the last value counts, except for --grid, where each one adds an axis
// in the order given; the table's columns follow that order.
bool SweepCommand::Parse(int argc, const char* const* argv, std::string& error) {
    std::vector<std::string> positional;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        // Help ends the parse with success and skips the closing checks, so it works without NET
        // and PATTERNS. An error in an earlier argument is still reported first.
        if (a == "--help" || a == "-h") {
            help = true;
            return true;
        }
        const bool flag = a == "--shuffle" || a == "--keep-best";
        // A lone "-" is one character long and so counts as a positional argument. Anything else
        // that starts with a dash, bar the two flags, is taken for an option with a value, known
        // or not.
        if (a.size() > 1 && a[0] == '-' && !flag) {
            if (i + 1 >= argc) {
                error = "sweep: " + a + " needs a value";
                return false;
            }
            // The next argument is the value whatever it looks like, which lets --goal take a
            // negative number; it also means that --test --help names a file called --help.
            const std::string v = argv[++i];
            std::uint64_t whole = 0;
            if (a == "--grid") {
                SweepPlan::Axis axis;
                if (!SweepPlan::ParseAxis(v, axis, error)) return false;
                axes.push_back(axis);
            } else if (a == "--sample") {
                // The lower bound is 1 because a sample of 0 is the field's sign for the whole
                // grid. In the same way 0 jobs stands for one per core and 0 patience for none.
                if (!Whole(a, v, 1, SweepPlan::kMaxRuns, sample, error)) return false;
            } else if (a == "--sample-seed" || a == "--seed") {
                // The bound of 32 bits is what lets the cast below lose nothing.
                if (!Whole(a, v, 0, 0xFFFFFFFFu, whole, error)) return false;
                (a == "--seed" ? seed : sampleSeed) = static_cast<std::uint32_t>(whole);
            } else if (a == "--jobs") {
                if (!Whole(a, v, 1, 4096, jobs, error)) return false;
            } else if (a == "--epochs") {
                if (!Whole(a, v, 1, 0xFFFFFFFFu, epochs, error)) return false;
            } else if (a == "--patience") {
                if (!Whole(a, v, 1, 0xFFFFFFFFu, patience, error)) return false;
            } else if (a == "--precision") {
                // 17 significant digits identify any double exactly; more would add nothing.
                if (!Whole(a, v, 1, 17, whole, error)) return false;
                precision = static_cast<int>(whole);
            } else if (a == "--goal") {
                if (!NumberText::ParseReal(v, goal)) {
                    error = "--goal: '" + v + "' is not a finite number";
                    return false;
                }
                // Kept apart from the number, so that a goal of 0 differs from no goal.
                hasGoal = true;
            } else if (a == "--test") {
                test = v;
            } else if (a == "--plugin") {
                plugin = v;
            } else if (a == "-o") {
                output = v;
            } else if (a == "--best") {
                best = v;
            } else if (a == "--documents") {
                documents = v;
            } else {
                error = "sweep: unknown option " + a + " (norvel sweep --help lists them)";
                return false;
            }
        } else if (a == "--shuffle") {
            shuffle = true;
        } else if (a == "--keep-best") {
            keepBest = true;
        } else {
            positional.push_back(a);
        }
    }
    // Flags may stand before, between or after the two names; only the order of the names matters,
    // NET first.
    if (positional.size() != 2) {
        error = "sweep: give NET and PATTERNS (norvel sweep --help)";
        return false;
    }
    net = positional[0];
    patterns = positional[1];
    if (axes.empty()) {
        error = "sweep: give at least one --grid NAME=VALUES";
        return false;
    }
    // Both options need a test set. If both are given without one, the message names --patience.
    if ((patience > 0 || keepBest) && test.empty()) {
        error = std::string(patience > 0 ? "--patience" : "--keep-best") + " needs --test FILE";
        return false;
    }
    return true;
}

}  // namespace NorvelHost
