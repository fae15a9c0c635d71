/*
 * Turns argv into a filled CommandLine, or into one error text for the first thing found wrong.
 * Parse drives three stages: ReadWords sorts the words into options and other arguments and finds
 * the command, StoreOptions and StoreArguments check those against the command and write the
 * fields, and CheckWhole tests what must hold between fields. Tables of options, commands and
 * pictures steer both the parsing and the messages, and each option's row carries the function
 * that stores its value. The stages share the CommandLine being filled and must run in that order,
 * since later ones read what earlier ones stored. A help or version option ends the work after the
 * first stage.
 */
#include "CommandLine.h"

#include <set>

#include "NetworkView.h"
#include "NumberText.h"

namespace NorvelHost {

namespace {

using Command = CommandLine::Command;

struct Given {
    std::string name;  // the canonical spelling
    std::string value;
};

// Stores one given option's value in the parsed line, or sets `error`.
using Store = bool (*)(CommandLine& line, const Given& given, std::string& error);

// The range is checked on the 64-bit number, before a caller narrows it. A seed of 4294967296 is
// thus refused against the bound 4294967295, where a cast to 32 bits would have turned it into 0.
// The upper bound goes to the number reader, and the lower one is tested here.
bool ParseWhole(const std::string& option, const std::string& text, std::uint64_t low, std::uint64_t high,
                std::uint64_t& value, std::string& error) {
    if (!NumberText::ParseUnsigned(text, high, value) || value < low) {
        error = option + ": '" + text + "' is not a whole number from " + std::to_string(low) + " to " +
                std::to_string(high);
        return false;
    }
    return true;
}

bool ParseFinite(const std::string& option, const std::string& text, double& value, std::string& error) {
    if (!NumberText::ParseReal(text, value)) {
        error = option + ": '" + text + "' is not a finite number";
        return false;
    }
    return true;
}

// A finite real into `value`, marking it given.
template <double CommandLine::*value, bool CommandLine::*given>
bool StoreFinite(CommandLine& line, const Given& g, std::string& error) {
    if (!ParseFinite(g.name, g.value, line.*value, error)) return false;
    // The flag is needed beside the number because zero is a value a user may well give, so the
    // number alone cannot tell whether the option was there. It is set only once the value has
    // been read.
    line.*given = true;
    return true;
}

bool StorePlugin(CommandLine& line, const Given& g, std::string& error) {
    if (g.value.empty()) {
        error = "--plugin: the path is empty";
        return false;
    }
    line.plugin = g.value;
    return true;
}

// --set NAME=VALUE: read by the parameter's kind once the module is known.
bool StoreSetting(CommandLine& line, const Given& g, std::string& error) {
    // The first equals sign divides name from value, so a value may hold further ones: "a=b=c"
    // gives the name "a" and the value "b=c". In the form "--set=NAME=VALUE", ReadOption has
    // already cut at the sign before NAME. An empty name and an empty value are both refused.
    const std::size_t equals = g.value.find('=');
    if (equals == std::string::npos || equals == 0 || equals + 1 == g.value.size()) {
        error = "--set: expected NAME=VALUE, found '" + g.value + "'";
        return false;
    }
    // Settings stay in the order given, and a name given twice is kept twice.
    line.settings.emplace_back(g.value.substr(0, equals), g.value.substr(equals + 1));
    return true;
}

bool StorePrecision(CommandLine& line, const Given& g, std::string& error) {
    std::uint64_t whole = 0;
    if (!ParseWhole(g.name, g.value, 1, CommandLine::kMaxPrecision, whole, error)) return false;
    line.precision = static_cast<int>(whole);
    line.precisionGiven = true;
    return true;
}

bool StoreLayers(CommandLine& line, const Given& g, std::string& error) {
    return CommandLine::ParseLayers(g.value, line.layers, error);
}

// The option is repeatable, so StoreOptions lets a second one through, and an equal pair has to be
// caught here. Direction counts: 0:1 and 1:0 are two tracts. Whether the layers exist is left to
// CheckWhole, because --layers may come later on the command line.
bool StoreTract(CommandLine& line, const Given& g, std::string& error) {
    CommandLine::TractPair t;
    if (!CommandLine::ParseTract(g.value, t, error)) return false;
    for (const CommandLine::TractPair& other : line.tracts) {
        if (other.from == t.from && other.to == t.to) {
            error = "--tract: " + g.value + " given more than once";
            return false;
        }
    }
    line.tracts.push_back(t);
    return true;
}

// Zero is a valid seed, so hasSeed and not the number says whether one was given. CheckWhole
// relies on it for train and prepare.
bool StoreSeed(CommandLine& line, const Given& g, std::string& error) {
    std::uint64_t whole = 0;
    if (!ParseWhole(g.name, g.value, 0, 0xFFFFFFFFu, whole, error)) return false;
    line.seed = static_cast<std::uint32_t>(whole);
    line.hasSeed = true;
    return true;
}

bool StoreLog(CommandLine& line, const Given& g, std::string& error) {
    if (g.value.empty()) {
        error = "--log: needs a file name";
        return false;
    }
    line.log = g.value;
    return true;
}

// A file name that may not be empty into `value`.
template <std::string CommandLine::*value>
bool StoreFile(CommandLine& line, const Given& g, std::string& error) {
    if (g.value.empty()) {
        error = g.name + ": the file name is empty";
        return false;
    }
    line.*value = g.value;
    return true;
}

// A whole number from `low` to 2^32 - 1 into `value`.
template <std::uint64_t CommandLine::*value, std::uint64_t low>
bool StoreWhole(CommandLine& line, const Given& g, std::string& error) {
    return ParseWhole(g.name, g.value, low, 0xFFFFFFFFu, line.*value, error);
}

// A flag.
template <bool CommandLine::*value>
bool StoreFlag(CommandLine& line, const Given&, std::string&) {
    line.*value = true;
    return true;
}

bool StoreErrors(CommandLine& line, const Given& g, std::string& error) {
    if (g.value != "sum" && g.value != "mean") {
        error = g.name + ": '" + g.value + "' is neither sum nor mean";
        return false;
    }
    // Records that the option was there at all, even with "sum", so that CheckPlotOptions can
    // refuse it for a picture other than the curve.
    line.errorsGiven = true;
    line.errorsMean = g.value == "mean";
    return true;
}

bool StoreColor(CommandLine& line, const Given& g, std::string& error) {
    if (g.value != "act" && g.value != "bias") {
        error = g.name + ": '" + g.value + "' is neither act nor bias";
        return false;
    }
    line.colorGiven = true;
    line.colorBias = g.value == "bias";
    return true;
}

bool StoreResolution(CommandLine& line, const Given& g, std::string& error) {
    // Set before the number is read, which does no harm: a number that fails ends the whole parse,
    // and CheckPlotOptions, the reader of this mark here, is then not reached.
    line.resolutionGiven = true;
    return ParseWhole(g.name, g.value, 2, CommandLine::kMaxResolution, line.resolution, error);
}

// --patterns: for plot one file, the patterns of its picture; for studio
// each file to offer in the page.
bool StorePatternFile(CommandLine& line, const Given& g, std::string& error) {
    // The option table marks --patterns as repeatable for the sake of studio, so the usual test
    // for a second one does not apply to plot and is made here. A file name that is not empty
    // serves as the mark of an earlier one, which works because StoreFile refuses empty names.
    if (line.command == Command::Plot) {
        if (!line.plotPatterns.empty()) {
            error = "option '--patterns' given more than once";
            return false;
        }
        return StoreFile<&CommandLine::plotPatterns>(line, g, error);
    }
    // Studio does not take "-" for a pattern file. Plot does, and StorePlotArguments then counts
    // it among the uses of standard input.
    if (g.value.empty() || g.value == "-") {
        error = "--patterns: needs a file name";
        return false;
    }
    line.patternFiles.push_back(g.value);
    return true;
}

bool StorePort(CommandLine& line, const Given& g, std::string& error) {
    std::uint64_t whole = 0;
    if (!ParseWhole(g.name, g.value, 1, 65535, whole, error)) return false;
    line.port = static_cast<std::uint32_t>(whole);
    line.hasPort = true;
    return true;
}

bool StoreBind(CommandLine& line, const Given& g, std::string& error) {
    if (g.value.empty()) {
        error = "--bind: needs an address";
        return false;
    }
    line.bind = g.value;
    return true;
}

// A list of column names: "a,b,c".
bool ParseNames(const Given& g, std::vector<std::string>& names, std::string& error) {
    // On success the list holds at least one name and no empty one. For "a," the first pass stores
    // "a" and moves start to 2, the length of the text; taking the rest from there gives an empty
    // string, which is refused. An empty text fails in the first pass in the same way.
    names.clear();
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = g.value.find(',', start);
        names.push_back(g.value.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (names.back().empty()) {
            error = g.name + ": an empty column name in '" + g.value + "'";
            return false;
        }
        if (comma == std::string::npos) return true;
        start = comma + 1;
    }
}

// The member to fill is a template argument and not a captured value, so that each instance is an
// ordinary function whose address fits the Store pointer in the option table.
template <std::vector<std::string> CommandLine::*value>
bool StoreNames(CommandLine& line, const Given& g, std::string& error) {
    return ParseNames(g, line.*value, error);
}

bool StoreScale(CommandLine& line, const Given& g, std::string& error) {
    if (g.value != "minmax" && g.value != "standard" && g.value != "none") {
        error = g.name + ": '" + g.value + "' is none of minmax, standard, none";
        return false;
    }
    line.scale = g.value;
    return true;
}

bool StoreSplit(CommandLine& line, const Given& g, std::string& error) {
    if (!ParseFinite(g.name, g.value, line.split, error)) return false;
    // Both ends are excluded, so neither the training part nor the rest can be given a share of
    // nothing. The number has already been written to the line at this point; on failure the
    // caller gives up the parse.
    if (!(line.split > 0.0 && line.split < 1.0)) {
        error = g.name + ": '" + g.value + "' is not a share between 0 and 1 (the training part's, such as 0.7)";
        return false;
    }
    line.hasSplit = true;
    return true;
}

bool StoreMissing(CommandLine& line, const Given& g, std::string& error) {
    if (g.value != "drop" && g.value != "refuse") {
        error = g.name + ": '" + g.value + "' is neither drop nor refuse";
        return false;
    }
    line.dropMissing = g.value == "drop";
    return true;
}

bool StoreHidden(CommandLine& line, const Given& g, std::string& error) {
    // ParseLayers begins each of its messages with "--layers", and only that prefix is exchanged:
    // "--layers: layer 1 is empty" becomes "--hidden: layer 1 is empty". A message of ParseLayers
    // with another beginning would be cut in the wrong place.
    if (!CommandLine::ParseLayers(g.value, line.hidden, error)) {
        error = "--hidden" + error.substr(std::string("--layers").size());
        return false;
    }
    return true;
}

// One row per option and meaning. A name may have two rows if their commands do not overlap, as
// --inputs does: a flag for run, a list of names for prepare. A new option needs a row here and a
// store function, and CheckWhole or CheckPlotOptions if it depends on others.
struct OptionInfo {
    const char* name;   // the canonical spelling, used in messages
    const char* alias;  // another spelling, or null
    bool takesValue;
    bool repeatable;
    // The commands that accept the option; None marks one for every command.
    std::vector<Command> commands;
    // Called for flags too, with an empty value that they ignore.
    Store store;
    // Help: taken at once, and the run needs nothing else.
    bool answersAlone = false;
};

// Built at the first call and kept until the program ends, so the pointers that FindOption returns
// into it stay valid.
const std::vector<OptionInfo>& Options() {
    static const std::vector<OptionInfo> options = {
        {"--plugin", nullptr, true, false, {Command::None}, StorePlugin},
        {"--precision", nullptr, true, false, {Command::None}, StorePrecision},
        {"--help", "-h", false, true, {Command::None}, StoreFlag<&CommandLine::help>, true},
        {"--version", nullptr, false, true, {Command::None}, StoreFlag<&CommandLine::version>, true},
        {"--layers", nullptr, true, false, {Command::New}, StoreLayers},
        {"--tract", nullptr, true, true, {Command::New}, StoreTract},
        {"--seed", nullptr, true, false, {Command::New, Command::Train, Command::Prepare}, StoreSeed},
        {"--init-wts", nullptr, true, false, {Command::New},
         StoreFinite<&CommandLine::initWts, &CommandLine::hasInitWts>},
        {"--set", nullptr, true, true, {Command::New, Command::Train}, StoreSetting},
        {"--epochs", nullptr, true, false, {Command::Train}, StoreWhole<&CommandLine::epochs, 0>},
        {"--eta", nullptr, true, false, {Command::Train}, StoreFinite<&CommandLine::eta, &CommandLine::hasEta>},
        {"--alpha", nullptr, true, false, {Command::Train},
         StoreFinite<&CommandLine::alpha, &CommandLine::hasAlpha>},
        {"--goal", nullptr, true, false, {Command::Train, Command::Plot},
         StoreFinite<&CommandLine::goal, &CommandLine::hasGoal>},
        {"--log", nullptr, true, false, {Command::Train}, StoreLog},
        {"--test", nullptr, true, false, {Command::Train}, StoreFile<&CommandLine::test>},
        {"--patience", nullptr, true, false, {Command::Train}, StoreWhole<&CommandLine::patience, 1>},
        {"--keep-best", nullptr, false, false, {Command::Train}, StoreFlag<&CommandLine::keepBest>},
        {"--shuffle", nullptr, false, false, {Command::Train}, StoreFlag<&CommandLine::shuffle>},
        {"--checkpoint", nullptr, true, false, {Command::Train}, StoreFile<&CommandLine::checkpoint>},
        {"--checkpoint-every", nullptr, true, false, {Command::Train},
         StoreWhole<&CommandLine::checkpointEvery, 1>},
        {"--resume", nullptr, true, false, {Command::Train}, StoreWhole<&CommandLine::resume, 0>},
        {"--pattern-memory", nullptr, true, false, {Command::Train, Command::Plot},
         StoreWhole<&CommandLine::patternMemory, 1>},
        {"--json", nullptr, false, false, {Command::Test}, StoreFlag<&CommandLine::json>},
        {"--lenient", nullptr, false, false,
         {Command::Train, Command::Run, Command::Test, Command::Show, Command::Plot},
         StoreFlag<&CommandLine::lenient>},
        {"--inputs", nullptr, false, false, {Command::Run}, StoreFlag<&CommandLine::inputColumns>},
        {"--inputs", nullptr, true, false, {Command::Prepare}, StoreNames<&CommandLine::inputNames>},
        {"--target", nullptr, true, false, {Command::Prepare}, StoreFile<&CommandLine::target>},
        {"--categorical", nullptr, true, false, {Command::Prepare}, StoreNames<&CommandLine::categorical>},
        {"--scale", nullptr, true, false, {Command::Prepare}, StoreScale},
        {"--split", nullptr, true, false, {Command::Prepare}, StoreSplit},
        {"--missing", nullptr, true, false, {Command::Prepare}, StoreMissing},
        {"--for", nullptr, true, false, {Command::New}, StoreFile<&CommandLine::prepFor>},
        {"--hidden", nullptr, true, false, {Command::New}, StoreHidden},
        {"--prep", nullptr, true, false, {Command::Train, Command::Run, Command::Test}, StoreFile<&CommandLine::prep>},
        {"--patterns", nullptr, true, true, {Command::Plot, Command::Studio}, StorePatternFile},
        {"--port", nullptr, true, false, {Command::Studio}, StorePort},
        {"--open", nullptr, false, false, {Command::Studio}, StoreFlag<&CommandLine::open>},
        {"--save-on-exit", nullptr, false, false, {Command::Studio}, StoreFlag<&CommandLine::saveOnExit>},
        {"--bind", nullptr, true, false, {Command::Studio}, StoreBind},
        {"--targets", nullptr, false, false, {Command::Run}, StoreFlag<&CommandLine::targetColumns>},
        {"--weights", nullptr, false, false, {Command::Show}, StoreFlag<&CommandLine::weights>},
        {"--summary", nullptr, false, false, {Command::Show}, StoreFlag<&CommandLine::summary>},
        {"--all", nullptr, false, false, {Command::Show}, StoreFlag<&CommandLine::all>},
        {"--log-scale", nullptr, false, false, {Command::Plot}, StoreFlag<&CommandLine::logScale>},
        {"--color", "--colour", true, false, {Command::Plot}, StoreColor},
        {"--errors", nullptr, true, false, {Command::Plot}, StoreErrors},
        {"--pattern", nullptr, true, false, {Command::Plot}, StoreWhole<&CommandLine::pattern, 1>},
        {"--fields", nullptr, false, false, {Command::Plot}, StoreFlag<&CommandLine::fields>},
        {"--resolution", nullptr, true, false, {Command::Plot}, StoreResolution},
        {"-o", "--output", true, false, {Command::New, Command::Train, Command::Run, Command::Plot, Command::Prepare},
         StoreFile<&CommandLine::output>},
    };
    return options;
}

// With no command known yet, only the options open to every command apply.
bool Applies(const OptionInfo& o, Command c) {
    for (Command a : o.commands) {
        if (a == Command::None || a == c) return true;
    }
    return false;
}

// The option spelled `name` either way, or null; of two with one name
// (--inputs), the one of `command`.
const OptionInfo* FindOption(const std::string& name, Command command) {
    const OptionInfo* found = nullptr;
    for (const OptionInfo& o : Options()) {
        if (name == o.name || (o.alias != nullptr && name == o.alias)) {
            if (Applies(o, command)) return &o;
            // An option that exists but belongs to other commands is still returned, so that
            // StoreOptions can say it does not apply instead of ReadOption calling it unknown. The
            // first such row wins, which makes the order of rows matter for a name that has two.
            if (found == nullptr) found = &o;
        }
    }
    return found;
}

// The counts are what StoreArguments enforces: at least `arguments` words, at most `arguments`
// plus `optional`. Plot has zeros here because its counts depend on the picture and are checked in
// StorePlotArguments. For prepare the one argument is the data file.
struct CommandInfo {
    Command command;
    const char* name;
    std::size_t arguments;  // NET, then PATTERNS
    std::size_t optional;   // show: an object path after NET; studio: NET
};

// In the order the messages list them.
constexpr CommandInfo kCommands[] = {
    {Command::Info, "info", 0, 0}, {Command::New, "new", 0, 0},   {Command::Train, "train", 2, 0},
    {Command::Run, "run", 2, 0},   {Command::Test, "test", 2, 0}, {Command::Show, "show", 1, 1},
    {Command::Plot, "plot", 0, 0},
    {Command::Studio, "studio", 0, 1}, {Command::Prepare, "prepare", 1, 0},
};

struct PictureInfo {
    CommandLine::Picture picture;
    const char* name;
    const char* arguments;  // for messages
};

constexpr PictureInfo kPictures[] = {
    {CommandLine::Picture::Curve, "curve", "LOG.csv [LOG2.csv ...]"},
    {CommandLine::Picture::Net, "net", "NET"},
    {CommandLine::Picture::Weights, "weights", "NET 'Tract(to,from)'"},
    {CommandLine::Picture::Regions, "regions", "NET PATTERNS"},
    {CommandLine::Picture::Map, "map", "NET"},
};

const PictureInfo& PictureOf(CommandLine::Picture picture) {
    for (const PictureInfo& p : kPictures) {
        if (p.picture == picture) return p;
    }
    // Picture::None has no row and would get the curve's. Callers therefore ask only once a
    // picture is known: StorePlotArguments after its own test for None, and CheckPlotOptions after
    // the arguments were stored.
    return kPictures[0];
}

// plot KIND and the kind's arguments.
bool StorePlotArguments(const std::vector<std::string>& positional, CommandLine& line, std::string& error) {
    if (positional.empty()) {
        error = "plot: expected what to draw: curve, net, weights, regions or map";
        return false;
    }
    for (const PictureInfo& p : kPictures) {
        if (positional[0] == p.name) line.picture = p.picture;
    }
    if (line.picture == CommandLine::Picture::None) {
        error = "plot: unknown picture '" + positional[0] + "' (pictures: curve, net, weights, regions, map)";
        return false;
    }
    const PictureInfo& info = PictureOf(line.picture);
    const std::vector<std::string> rest(positional.begin() + 1, positional.end());
    // The 2 holds for weights and regions. The curve gets it as well, but `many` switches off both
    // comparisons with it, so one log is enough and there is no upper limit; only an empty list is
    // refused.
    const std::size_t wanted =
        line.picture == CommandLine::Picture::Net || line.picture == CommandLine::Picture::Map ? 1 : 2;
    const bool many = line.picture == CommandLine::Picture::Curve;
    if (rest.empty() || (!many && rest.size() < wanted)) {
        error = std::string("plot ") + info.name + ": expected " + info.arguments;
        return false;
    }
    if (!many && rest.size() > wanted) {
        error = std::string("plot ") + info.name + ": unexpected argument '" + rest[wanted] + "'";
        return false;
    }
    for (const std::string& r : rest) {
        if (r.empty()) {
            error = std::string("plot ") + info.name + ": an empty argument";
            return false;
        }
    }
    std::size_t fromStandardInput = 0;
    switch (line.picture) {
        case CommandLine::Picture::Curve:
            line.logs = rest;
            break;
        case CommandLine::Picture::Weights:
            line.net = rest[0];
            line.plotTract = rest[1];  // found by name in the network, as show finds objects
            break;
        case CommandLine::Picture::Regions:
            line.patterns = rest[1];
            line.net = rest[0];
            break;
        default:
            line.net = rest[0];
    }
    // Standard input can be read by one reader only, so the uses are counted over the arguments
    // and the --patterns file together: "plot net - --patterns -" counts two and is refused. This
    // needs the options to have been stored before the arguments.
    for (const std::string& r : rest) fromStandardInput += r == "-" ? 1 : 0;
    if (line.plotPatterns == "-") ++fromStandardInput;
    if (fromStandardInput > 1) {
        error = std::string("plot ") + info.name + ": only one file can be standard input";
        return false;
    }
    return true;
}

// Options of plot that only some pictures take.
bool CheckPlotOptions(const CommandLine& line, std::string& error) {
    using Picture = CommandLine::Picture;
    // Each row pairs an option with the picture that takes it. Where there is no separate flag,
    // the value itself shows whether it was given: --pattern accepts nothing below 1 and a file
    // name cannot be empty, so 0 and the empty string stand for absent.
    const struct {
        bool given;
        const char* name;
        Picture picture;
    } options[] = {
        {line.logScale, "--log-scale", Picture::Curve},        {line.hasGoal, "--goal", Picture::Curve},
        {line.errorsGiven, "--errors", Picture::Curve},
        {line.colorGiven, "--color", Picture::Net},            {!line.plotPatterns.empty(), "--patterns", Picture::Net},
        {line.pattern > 0, "--pattern", Picture::Net},          {line.fields, "--fields", Picture::Weights},
        {line.resolutionGiven, "--resolution", Picture::Regions},
    };
    for (const auto& o : options) {
        // The map takes --patterns too, without --pattern.
        if (o.given && line.picture == Picture::Map && std::string(o.name) == "--patterns") continue;
        if (o.given && o.picture != line.picture) {
            error = std::string("option '") + o.name + "' does not apply to 'plot " + PictureOf(line.picture).name + "'";
            return false;
        }
    }
    // The net picture needs both options or neither. The two sides differ exactly when one is
    // missing: with a file but no number, the left is false and the right is true, and the message
    // asks for --pattern.
    if (line.picture == Picture::Net && line.plotPatterns.empty() != (line.pattern == 0)) {
        error = line.plotPatterns.empty() ? "--pattern K needs --patterns FILE" : "--patterns FILE needs --pattern K";
        return false;
    }
    return true;
}

Command CommandFromName(const std::string& word) {
    for (const CommandInfo& c : kCommands) {
        if (word == c.name) return c.command;
    }
    return Command::None;
}

// Null for Command::None, which has no row in the table.
const CommandInfo* FindCommand(Command command) {
    for (const CommandInfo& c : kCommands) {
        if (c.command == command) return &c;
    }
    return nullptr;
}

// "info, new, ..., show".
std::string CommandList() {
    std::string list;
    for (const CommandInfo& c : kCommands) list += std::string(list.empty() ? "" : ", ") + c.name;
    return list;
}

// The words after the command: its options (in the order given, values not
// yet read) and its other arguments.
struct Words {
    // Values wait here because an option may stand before the command, and whether it applies can
    // only be judged once the command is known.
    std::vector<Given> options;
    std::vector<std::string> positional;
};

// Reads the option at argv[i] (advancing i past a separate value) into
// `words`, or takes a help option at once.
bool ReadOption(int argc, const char* const* argv, int& i, CommandLine& line, Words& words, std::string& error) {
    const std::string arg = argv[i];
    std::string name = arg;
    std::string value;
    bool inlineValue = false;
    const std::size_t equals = arg.find('=');
    // Only options with two dashes are split at an equals sign, and at the first one:
    // "--set=eta=0.5" gives the name "--set" and the value "eta=0.5". A word such as "-o=x" stays
    // whole and is then reported as an unknown option.
    if (arg.compare(0, 2, "--") == 0 && equals != std::string::npos) {
        name = arg.substr(0, equals);
        value = arg.substr(equals + 1);
        inlineValue = true;
    }
    const OptionInfo* option = FindOption(name, line.command);
    if (option == nullptr) {
        error = "unknown option '" + name + "'";
        return false;
    }
    if (!option->takesValue && inlineValue) {
        error = "option '" + name + "' takes no value";
        return false;
    }
    if (option->takesValue && !inlineValue) {
        // The next word is taken as the value whatever it looks like. This is what lets "--goal
        // -1" reach the number check and "--log -" name standard output, but it also means that an
        // option following by mistake is swallowed as the value.
        if (i + 1 >= argc || argv[i + 1] == nullptr) {
            error = "option '" + name + "' needs a value";
            return false;
        }
        value = argv[++i];
    }
    // From here on only the canonical name is used, so "--color" and "--colour" together count as
    // the same option given twice.
    const Given given{option->name, value};
    // Help and version skip the list, so the checks on other options and on missing arguments
    // cannot stand in their way: "train --help" succeeds without its two files. Errors met while
    // sorting the words still count.
    if (option->answersAlone) return option->store(line, given, error);
    words.options.push_back(given);
    return true;
}

// Sorts argv[1..argc-1]; sets the command and the help flag of `line`.
bool ReadWords(int argc, const char* const* argv, CommandLine& line, Words& words, std::string& error) {
    bool optionsEnded = false;
    bool commandSeen = false;
    bool helpSeen = false;
    for (int i = 1; i < argc; ++i) {
        // A null or empty word is no option. It becomes an argument, refused later as an empty
        // name, or an unknown command if none was seen yet.
        const std::string arg = argv[i] != nullptr ? argv[i] : "";
        // A single dash is an argument, the usual name for standard input, hence the test for more
        // than one character. After "--" each word is an argument, so a file whose name begins
        // with a dash can be given.
        const bool looksLikeOption = !optionsEnded && arg.size() > 1 && arg[0] == '-';
        if (looksLikeOption && arg == "--") {
            optionsEnded = true;
        } else if (looksLikeOption) {
            if (!ReadOption(argc, argv, i, line, words, error)) return false;
        } else if (commandSeen) {
            words.positional.push_back(arg);
        } else if (arg == "help" && !helpSeen) {
            // "help COMMAND" is "COMMAND --help".
            helpSeen = true;
            // Only the first "help" before a command is taken this way; a second one is looked up
            // as a command and fails. After a command the word is an ordinary argument. "help"
            // alone leaves the command at None, which Parse accepts because it tests the help flag
            // first.
            line.help = true;
        } else {
            commandSeen = true;
            // Set while the loop is still running, since ReadOption looks up the options that
            // follow by this command. That choice decides, for --inputs, whether the next word is
            // a value.
            line.command = CommandFromName(arg);
            if (line.command == Command::None) {
                error = "unknown command '" + arg + "' (commands: " + CommandList() + ")";
                return false;
            }
        }
    }
    return true;
}

// Checks and stores every given option, in the order given.
bool StoreOptions(const std::vector<Given>& options, CommandLine& line, std::string& error) {
    std::set<std::string> seen;
    for (const Given& g : options) {
        // The lookup is repeated because the command may not have been known when the word was
        // read. It cannot give null: the name was copied from a row of the same table.
        const OptionInfo& option = *FindOption(g.name, line.command);
        if (!Applies(option, line.command)) {
            error = "option '" + g.name + "' does not apply to '" + CommandLine::CommandName(line.command) + "'";
            return false;
        }
        // Names of repeatable options are not entered in the set, as the left side already ends
        // the test for them.
        if (!option.repeatable && !seen.insert(g.name).second) {
            error = "option '" + g.name + "' given more than once";
            return false;
        }
        if (!option.store(line, g, error)) return false;
    }
    return true;
}

// Checks the count of the other arguments and stores them as NET and PATTERNS.
bool StoreArguments(const std::vector<std::string>& positional, CommandLine& line, std::string& error) {
    if (line.command == Command::Plot) return StorePlotArguments(positional, line, error);
    const std::string name = CommandLine::CommandName(line.command);
    const CommandInfo* info = FindCommand(line.command);
    const std::size_t wanted = info != nullptr ? info->arguments : 0;
    const std::size_t optional = info != nullptr ? info->optional : 0;
    const char* what = line.command == Command::Prepare ? "DATA.csv" : wanted == 1 ? "NET" : "NET and PATTERNS";
    if (positional.size() < wanted) {
        error = name + ": expected " + what;
        return false;
    }
    // The index wanted + optional is that of the first word too many. Show takes 1 + 1 words, so a
    // third one, at index 2, is the one named in the message.
    if (positional.size() > wanted + optional) {
        error = name + ": unexpected argument '" + positional[wanted + optional] + "'";
        return false;
    }
    for (const std::string& p : positional) {
        if (p.empty()) {
            error = name + ": an empty file name";
            return false;
        }
    }
    // Prepare keeps its data file in the field for patterns and returns here, so that the lines
    // below do not store the same name as a network too.
    if (line.command == Command::Prepare) {
        line.patterns = positional[0];
        return true;
    }
    if (wanted >= 1) line.net = positional[0];
    if (wanted >= 2) line.patterns = positional[1];
    if (line.command == Command::Show && positional.size() == 2) line.object = positional[1];
    // Studio requires no argument, so its wanted count is 0 and the first of these lines passes it
    // by; the optional network is stored here.
    if (line.command == Command::Studio && !positional.empty()) line.net = positional[0];
    return true;
}

// What holds between the options and arguments once all are read.
bool CheckWhole(const CommandLine& line, std::string& error) {
    if (line.command == Command::Plot && !CheckPlotOptions(line, error)) return false;
    if (line.command == Command::New && line.layers.empty() && line.prepFor.empty()) {
        error = "new: --layers is required (or --for PREFIX.prep.json)";
        return false;
    }
    // Must come before the test of the tracts below. Together with the test above for a missing
    // --layers it makes sure that, wherever a tract was given, there is at least one layer.
    if (!line.prepFor.empty() && (!line.layers.empty() || !line.tracts.empty())) {
        error = "new: --for sizes the layers itself; give the hidden ones with --hidden, not --layers or --tract";
        return false;
    }
    if (!line.hidden.empty() && line.prepFor.empty()) {
        error = "--hidden needs --for PREFIX.prep.json (otherwise --layers names every layer)";
        return false;
    }
    if (line.command == Command::Prepare) {
        if (line.target.empty()) {
            error = "prepare: --target COLUMN is required";
            return false;
        }
        if (line.output.empty() || line.output == "-") {
            error = "prepare: -o PREFIX is required (it writes PREFIX.train.txt, PREFIX.test.txt, PREFIX.prep.json)";
            return false;
        }
        if (line.hasSeed && !line.hasSplit) {
            error = "--seed: prepare draws only the split from it; give --split FRACTION too";
            return false;
        }
    }
    // Layers are numbered from 0, so with three layers "0:3" fails on 3. The message subtracts 1
    // from the number of layers, which cannot wrap around here because the tests above have
    // refused tracts without layers.
    for (const CommandLine::TractPair& t : line.tracts) {
        for (const std::uint32_t n : {t.from, t.to}) {
            if (n >= line.layers.size()) {
                error = "--tract " + std::to_string(t.from) + ":" + std::to_string(t.to) + ": there is no layer " +
                        std::to_string(n) + " (the layers are numbered 0 to " +
                        std::to_string(line.layers.size() - 1) + ")";
                return false;
            }
        }
    }
    // An output that is empty or "-" means standard output, where the log would be mixed into the
    // network's text.
    if (line.log == "-" && (line.output.empty() || line.output == "-")) {
        error = "--log -: the network goes to standard output; name its file with -o";
        return false;
    }
    if (line.hasGoal && line.goal < 0.0) {
        error = "--goal: " + NumberText::FormatReal(line.goal, 6) +
                " is negative, and a summed squared error never is";
        return false;
    }
    // Training draws from its seed only to shuffle: a seed alone would be
    // taken for a reproducible start that it does not give.
    if (line.command == Command::Train && line.hasSeed && !line.shuffle) {
        error = "--seed: train draws only the orders of --shuffle from it; give --shuffle too (the network's "
                "weights were drawn by new --seed)";
        return false;
    }
    // A patience of 0 stands for not given, as the option takes no number below 1. Both options
    // are judged by results on a test set, so neither has a meaning without one.
    if ((line.patience > 0 || line.keepBest) && line.test.empty()) {
        error = std::string(line.patience > 0 ? "--patience" : "--keep-best") + " needs a test set: --test FILE";
        return false;
    }
    // The two options are needed together. The sides differ when just one was given, and the empty
    // file name tells which of the two messages fits.
    if (line.checkpoint.empty() != (line.checkpointEvery == 0)) {
        error = line.checkpoint.empty() ? "--checkpoint-every needs --checkpoint FILE"
                                        : "--checkpoint needs --checkpoint-every N";
        return false;
    }
    // Epochs are counted over the whole run, so resuming at 50 with --epochs 50 would leave
    // nothing to do and is refused, while 49 is accepted. A resume of 0 passes like no resume at
    // all.
    if (line.resume > 0 && line.resume >= line.epochs) {
        error = "--resume " + std::to_string(line.resume) + ": the run ends with epoch " + std::to_string(line.epochs) +
                " (--epochs is the last epoch of the whole run)";
        return false;
    }
    // This test and the next cover the three pairs among network, patterns and test set, so at
    // most one of them reads standard input.
    if (line.test == "-" && (line.net == "-" || line.patterns == "-")) {
        error = std::string(CommandLine::CommandName(line.command)) +
                ": only one of NET, PATTERNS and --test can be standard input";
        return false;
    }
    if (line.net == "-" && line.patterns == "-") {
        error = std::string(CommandLine::CommandName(line.command)) +
                ": NET and PATTERNS cannot both be standard input";
        return false;
    }
    return true;
}

}  // namespace

// Gives the program's name for Command::None, so a message can be built even without a command.
const char* CommandLine::CommandName(Command command) {
    for (const CommandInfo& c : kCommands) {
        if (c.command == command) return c.name;
    }
    return "norvel";
}

// Serves both --layers and --hidden. The list is emptied first and grows item by item, so after a
// failure it holds the layers read up to then. For "3x2,4" the first pass stores 3 by 2; the
// second finds no "x" and stores 4 by 1.
bool CommandLine::ParseLayers(const std::string& text, std::vector<LayerShape>& layers, std::string& error) {
    layers.clear();
    if (text.empty()) {
        error = "--layers: the list is empty";
        return false;
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // The size of the list is the number, counted from 0, of the layer being read, the same
        // numbering that --tract uses.
        const std::string position = "--layers: layer " + std::to_string(layers.size());
        if (item.empty()) {
            error = position + " is empty";
            return false;
        }
        LayerShape shape;
        const std::size_t x = item.find_first_of("xX");
        std::uint64_t w = 0;
        std::uint64_t h = 1;
        // Without an "x" the height is not read and keeps its initial 1. Zero is refused below for
        // either side, as is a number above 32 bits, so the casts further down lose nothing.
        const bool ok = x == std::string::npos
                            ? NumberText::ParseUnsigned(item, 0xFFFFFFFFu, w)
                            : NumberText::ParseUnsigned(item.substr(0, x), 0xFFFFFFFFu, w) &&
                                  NumberText::ParseUnsigned(item.substr(x + 1), 0xFFFFFFFFu, h);
        if (!ok || w == 0 || h == 0) {
            error = position + ": '" + item + "' is not W or WxH with whole numbers of at least 1";
            return false;
        }
        // Tested before the layer is added, so exactly kMaxLayers are still accepted.
        if (layers.size() == kMaxLayers) {
            error = "--layers: more than " + std::to_string(kMaxLayers) + " layers";
            return false;
        }
        shape.width = static_cast<std::uint32_t>(w);
        shape.height = static_cast<std::uint32_t>(h);
        layers.push_back(shape);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return true;
}

bool CommandLine::ParseTract(const std::string& text, TractPair& tract, std::string& error) {
    const std::size_t colon = text.find(':');
    std::uint64_t from = 0;
    std::uint64_t to = 0;
    // The pair is written only after both numbers were read, so a failure leaves the caller's
    // tract as it was.
    if (colon == std::string::npos || !NumberText::ParseUnsigned(text.substr(0, colon), 0xFFFFFFFFu, from) ||
        !NumberText::ParseUnsigned(text.substr(colon + 1), 0xFFFFFFFFu, to)) {
        error = "--tract: '" + text + "' is not FROM:TO with two layer numbers";
        return false;
    }
    tract.from = static_cast<std::uint32_t>(from);
    tract.to = static_cast<std::uint32_t>(to);
    return true;
}

// The object is reset first, because several store functions take earlier content as a sign that
// an option was already given; a second parse with the same object would otherwise fail on
// leftovers. After a false return the fields may be partly filled and only `error` is meant to be
// used.
bool CommandLine::Parse(int argc, const char* const* argv, std::string& error) {
    *this = CommandLine();
    Words words;
    if (!ReadWords(argc, argv, *this, words, error)) return false;
    // Must come before the test for a missing command, since "--help" and "--version" are complete
    // without one.
    if (help || version) return true;
    if (command == Command::None) {
        error = "no command given (commands: " + CommandList() + "; see 'norvel --help')";
        return false;
    }
    // The order matters: the arguments of plot are checked against the stored --patterns file, and
    // CheckWhole needs both options and arguments. Each step runs only if the one before
    // succeeded, so the error of the first failure is kept.
    return StoreOptions(words.options, *this, error) && StoreArguments(words.positional, *this, error) &&
           CheckWhole(*this, error);
}

}  // namespace NorvelHost
