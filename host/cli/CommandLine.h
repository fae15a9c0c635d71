#ifndef NORVEL_HOST_COMMANDLINE_H
#define NORVEL_HOST_COMMANDLINE_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace NorvelHost {

// The parsed arguments of one run of the program.
class CommandLine {
public:
    enum class Command { None, Info, New, Train, Run, Test, Show, Plot, Studio, Prepare };
    // What plot draws.
    enum class Picture { None, Curve, Net, Weights, Regions, Map };

    struct LayerShape {
        std::uint32_t width = 1;
        std::uint32_t height = 1;
    };

    // Slot numbers of a tract's two layers.
    struct TractPair {
        std::uint32_t from = 0;
        std::uint32_t to = 0;
    };

    static constexpr int kDefaultPrecision = 17;
    static constexpr int kMaxPrecision = 17;
    static constexpr std::uint64_t kDefaultEpochs = 1000;
    // More layers than this are refused before the module is asked to build them.
    static constexpr std::size_t kMaxLayers = 1000;

    // Parses argv[1..argc-1]. False with `error` set (one line, without the
    // program's name) for an unknown command or option, a missing or
    // malformed value, a repeated option or a wrong number of arguments.
    bool Parse(int argc, const char* const* argv, std::string& error);

    // Usage text of one command, or of the program for Command::None.
    static std::string Usage(Command command);
    static const char* CommandName(Command command);

    Command command = Command::None;
    bool help = false;
    bool version = false;  // --version: the program's and its library's versions

    std::string plugin;  // empty: the default module
    int precision = kDefaultPrecision;
    bool precisionGiven = false;

    // new
    std::vector<LayerShape> layers;
    std::vector<TractPair> tracts;
    bool hasSeed = false;
    std::uint32_t seed = 0;
    bool hasInitWts = false;
    double initWts = 0.0;

    // new, train: --set NAME=VALUE, General parameters by their catalogue
    // names, in the order given
    std::vector<std::pair<std::string, std::string>> settings;

    // train, run, show
    std::string net;       // "-" for standard input
    std::string patterns;  // "-" for standard input

    // train
    std::uint64_t epochs = kDefaultEpochs;
    bool hasEta = false;
    double eta = 0.0;
    bool hasAlpha = false;
    double alpha = 0.0;
    bool hasGoal = false;
    double goal = 0.0;
    std::string log;  // "-": standard output (when -o names a file)
    std::string test;  // --test FILE: the test set
    std::uint64_t patience = 0;
    bool keepBest = false;
    bool shuffle = false;  // shuffled by `seed` when hasSeed
    std::string checkpoint;
    std::uint64_t checkpointEvery = 0;
    std::uint64_t resume = 0;  // epochs run before, by the checkpoint trained on
    // MiB that the patterns held (PATTERNS and --test, each) may take; 0: the default
    std::uint64_t patternMemory = 0;

    // run: the columns besides the outputs
    bool inputColumns = false;
    bool targetColumns = false;

    // test
    bool json = false;

    // show
    std::string object;    // an object path, such as Tract(1,0); empty: the whole network
    bool weights = false;  // tracts as matrices
    bool summary = false;  // counts and spread of the values
    bool all = false;      // every value, however many

    // plot: the picture and its arguments (net and patterns above: NET, and
    // PATTERNS of regions)
    static constexpr std::uint64_t kDefaultResolution = 100;
    static constexpr std::uint64_t kMaxResolution = 300;
    Picture picture = Picture::None;
    std::vector<std::string> logs;  // curve: LOG.csv ...
    std::string plotTract;          // weights: the tract's name, 'Tract(to,from)'
    bool logScale = false;          // curve
    bool errorsGiven = false;       // curve: --errors sum|mean
    bool errorsMean = false;
    bool colorGiven = false;        // net: --color act|bias
    bool colorBias = false;
    std::string plotPatterns;       // net: --patterns FILE --pattern K (from 1); map: --patterns FILE
    std::uint64_t pattern = 0;
    bool fields = false;            // weights
    std::uint64_t resolution = kDefaultResolution;  // regions
    bool resolutionGiven = false;
    // studio
    std::vector<std::string> patternFiles;  // --patterns FILE, repeatable
    bool hasPort = false;
    std::uint32_t port = 0;
    bool open = false;
    std::string bind;  // empty: 127.0.0.1
    bool saveOnExit = false;  // Ctrl-C saves unsaved work to NET itself

    // prepare DATA.csv (in `patterns`) -o PREFIX (in `output`)
    std::string target;                    // --target COLUMN
    std::vector<std::string> inputNames;   // --inputs COLUMNS
    std::vector<std::string> categorical;  // --categorical COLUMNS
    std::string scale = "minmax";          // --scale minmax|standard|none
    bool hasSplit = false;
    double split = 0.0;                    // --split FRACTION
    bool dropMissing = false;              // --missing drop
    // new --for PREP [--hidden LAYERS]
    std::string prepFor;
    std::vector<LayerShape> hidden;
    // train, run, test: PATTERNS (and --test) are raw CSV files read through --prep
    std::string prep;

    // train, run, test, show: accept a document that does not load the
    // network it describes, as the reader leaves it
    bool lenient = false;

    // new, train, run, plot: empty or "-" for standard output
    std::string output;

    // Parses a --layers value such as "2,2,1" or "8x8,16,4".
    static bool ParseLayers(const std::string& text, std::vector<LayerShape>& layers, std::string& error);
    // Parses a --tract value such as "0:2".
    static bool ParseTract(const std::string& text, TractPair& tract, std::string& error);
};

}  // namespace NorvelHost

#endif
