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
    line.resolutionGiven = true;
    return ParseWhole(g.name, g.value, 2, CommandLine::kMaxResolution, line.resolution, error);
}

// --patterns: for plot one file, the patterns of its picture; for studio
// each file to offer in the page.
bool StorePatternFile(CommandLine& line, const Given& g, std::string& error) {
    if (line.command == Command::Plot) {
        if (!line.plotPatterns.empty()) {
            error = "option '--patterns' given more than once";
            return false;
        }
        return StoreFile<&CommandLine::plotPatterns>(line, g, error);
    }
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

struct OptionInfo {
    const char* name;   // the canonical spelling, used in messages
    const char* alias;  // another spelling, or null
    bool takesValue;
    bool repeatable;
    // The commands that accept the option; None marks one for every command.
    std::vector<Command> commands;
    Store store;
    // Help: taken at once, and the run needs nothing else.
    bool answersAlone = false;
};

const std::vector<OptionInfo>& Options() {
    static const std::vector<OptionInfo> options = {
        {"--plugin", nullptr, true, false, {Command::None}, StorePlugin},
        {"--precision", nullptr, true, false, {Command::None}, StorePrecision},
        {"--help", "-h", false, true, {Command::None}, StoreFlag<&CommandLine::help>, true},
        {"--version", nullptr, false, true, {Command::None}, StoreFlag<&CommandLine::version>, true},
        {"--layers", nullptr, true, false, {Command::New}, StoreLayers},
        {"--tract", nullptr, true, true, {Command::New}, StoreTract},
        {"--seed", nullptr, true, false, {Command::New, Command::Train}, StoreSeed},
        {"--init-wts", nullptr, true, false, {Command::New},
         StoreFinite<&CommandLine::initWts, &CommandLine::hasInitWts>},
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
        {"--json", nullptr, false, false, {Command::Test}, StoreFlag<&CommandLine::json>},
        {"--lenient", nullptr, false, false,
         {Command::Train, Command::Run, Command::Test, Command::Show, Command::Plot},
         StoreFlag<&CommandLine::lenient>},
        {"--inputs", nullptr, false, false, {Command::Run}, StoreFlag<&CommandLine::inputColumns>},
        {"--patterns", nullptr, true, true, {Command::Plot, Command::Studio}, StorePatternFile},
        {"--port", nullptr, true, false, {Command::Studio}, StorePort},
        {"--open", nullptr, false, false, {Command::Studio}, StoreFlag<&CommandLine::open>},
        {"--bind", nullptr, true, false, {Command::Studio}, StoreBind},
        {"--targets", nullptr, false, false, {Command::Run}, StoreFlag<&CommandLine::targetColumns>},
        {"--weights", nullptr, false, false, {Command::Show}, StoreFlag<&CommandLine::weights>},
        {"--summary", nullptr, false, false, {Command::Show}, StoreFlag<&CommandLine::summary>},
        {"--all", nullptr, false, false, {Command::Show}, StoreFlag<&CommandLine::all>},
        {"--log-scale", nullptr, false, false, {Command::Plot}, StoreFlag<&CommandLine::logScale>},
        {"--color", "--colour", true, false, {Command::Plot}, StoreColor},
        {"--pattern", nullptr, true, false, {Command::Plot}, StoreWhole<&CommandLine::pattern, 1>},
        {"--fields", nullptr, false, false, {Command::Plot}, StoreFlag<&CommandLine::fields>},
        {"--resolution", nullptr, true, false, {Command::Plot}, StoreResolution},
        {"-o", "--output", true, false, {Command::New, Command::Train, Command::Run, Command::Plot},
         StoreFile<&CommandLine::output>},
    };
    return options;
}

// The option spelled `name` either way, or null.
const OptionInfo* FindOption(const std::string& name) {
    for (const OptionInfo& o : Options()) {
        if (name == o.name || (o.alias != nullptr && name == o.alias)) return &o;
    }
    return nullptr;
}

bool Applies(const OptionInfo& o, Command c) {
    for (Command a : o.commands) {
        if (a == Command::None || a == c) return true;
    }
    return false;
}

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
    {Command::Studio, "studio", 0, 1},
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
};

const PictureInfo& PictureOf(CommandLine::Picture picture) {
    for (const PictureInfo& p : kPictures) {
        if (p.picture == picture) return p;
    }
    return kPictures[0];
}

// plot KIND and the kind's arguments.
bool StorePlotArguments(const std::vector<std::string>& positional, CommandLine& line, std::string& error) {
    if (positional.empty()) {
        error = "plot: expected what to draw: curve, net, weights or regions";
        return false;
    }
    for (const PictureInfo& p : kPictures) {
        if (positional[0] == p.name) line.picture = p.picture;
    }
    if (line.picture == CommandLine::Picture::None) {
        error = "plot: unknown picture '" + positional[0] + "' (pictures: curve, net, weights, regions)";
        return false;
    }
    const PictureInfo& info = PictureOf(line.picture);
    const std::vector<std::string> rest(positional.begin() + 1, positional.end());
    const std::size_t wanted = line.picture == CommandLine::Picture::Net ? 1 : 2;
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
    const struct {
        bool given;
        const char* name;
        Picture picture;
    } options[] = {
        {line.logScale, "--log-scale", Picture::Curve},        {line.hasGoal, "--goal", Picture::Curve},
        {line.colorGiven, "--color", Picture::Net},            {!line.plotPatterns.empty(), "--patterns", Picture::Net},
        {line.pattern > 0, "--pattern", Picture::Net},          {line.fields, "--fields", Picture::Weights},
        {line.resolutionGiven, "--resolution", Picture::Regions},
    };
    for (const auto& o : options) {
        if (o.given && o.picture != line.picture) {
            error = std::string("option '") + o.name + "' does not apply to 'plot " + PictureOf(line.picture).name + "'";
            return false;
        }
    }
    if (line.plotPatterns.empty() != (line.pattern == 0)) {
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
    if (arg.compare(0, 2, "--") == 0 && equals != std::string::npos) {
        name = arg.substr(0, equals);
        value = arg.substr(equals + 1);
        inlineValue = true;
    }
    const OptionInfo* option = FindOption(name);
    if (option == nullptr) {
        error = "unknown option '" + name + "'";
        return false;
    }
    if (!option->takesValue && inlineValue) {
        error = "option '" + name + "' takes no value";
        return false;
    }
    if (option->takesValue && !inlineValue) {
        if (i + 1 >= argc || argv[i + 1] == nullptr) {
            error = "option '" + name + "' needs a value";
            return false;
        }
        value = argv[++i];
    }
    const Given given{option->name, value};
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
        const std::string arg = argv[i] != nullptr ? argv[i] : "";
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
            line.help = true;
        } else {
            commandSeen = true;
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
        const OptionInfo& option = *FindOption(g.name);
        if (!Applies(option, line.command)) {
            error = "option '" + g.name + "' does not apply to '" + CommandLine::CommandName(line.command) + "'";
            return false;
        }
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
    const char* what = wanted == 1 ? "NET" : "NET and PATTERNS";
    if (positional.size() < wanted) {
        error = name + ": expected " + what;
        return false;
    }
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
    if (wanted >= 1) line.net = positional[0];
    if (wanted >= 2) line.patterns = positional[1];
    if (line.command == Command::Show && positional.size() == 2) line.object = positional[1];
    if (line.command == Command::Studio && !positional.empty()) line.net = positional[0];
    return true;
}

// What holds between the options and arguments once all are read.
bool CheckWhole(const CommandLine& line, std::string& error) {
    if (line.command == Command::Plot && !CheckPlotOptions(line, error)) return false;
    if (line.command == Command::New && line.layers.empty()) {
        error = "new: --layers is required";
        return false;
    }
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
    if (line.log == "-" && (line.output.empty() || line.output == "-")) {
        error = "--log -: the network goes to standard output; name its file with -o";
        return false;
    }
    if (line.hasGoal && line.goal < 0.0) {
        error = "--goal: " + NumberText::FormatReal(line.goal, 6) +
                " is negative, and a summed squared error never is";
        return false;
    }
    if ((line.patience > 0 || line.keepBest) && line.test.empty()) {
        error = std::string(line.patience > 0 ? "--patience" : "--keep-best") + " needs a test set: --test FILE";
        return false;
    }
    if (line.checkpoint.empty() != (line.checkpointEvery == 0)) {
        error = line.checkpoint.empty() ? "--checkpoint-every needs --checkpoint FILE"
                                        : "--checkpoint needs --checkpoint-every N";
        return false;
    }
    if (line.resume > 0 && line.resume >= line.epochs) {
        error = "--resume " + std::to_string(line.resume) + ": the run ends with epoch " + std::to_string(line.epochs) +
                " (--epochs is the last epoch of the whole run)";
        return false;
    }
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

const char* CommandLine::CommandName(Command command) {
    for (const CommandInfo& c : kCommands) {
        if (c.command == command) return c.name;
    }
    return "norvel";
}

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
        const std::string position = "--layers: layer " + std::to_string(layers.size());
        if (item.empty()) {
            error = position + " is empty";
            return false;
        }
        LayerShape shape;
        const std::size_t x = item.find_first_of("xX");
        std::uint64_t w = 0;
        std::uint64_t h = 1;
        const bool ok = x == std::string::npos
                            ? NumberText::ParseUnsigned(item, 0xFFFFFFFFu, w)
                            : NumberText::ParseUnsigned(item.substr(0, x), 0xFFFFFFFFu, w) &&
                                  NumberText::ParseUnsigned(item.substr(x + 1), 0xFFFFFFFFu, h);
        if (!ok || w == 0 || h == 0) {
            error = position + ": '" + item + "' is not W or WxH with whole numbers of at least 1";
            return false;
        }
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
    if (colon == std::string::npos || !NumberText::ParseUnsigned(text.substr(0, colon), 0xFFFFFFFFu, from) ||
        !NumberText::ParseUnsigned(text.substr(colon + 1), 0xFFFFFFFFu, to)) {
        error = "--tract: '" + text + "' is not FROM:TO with two layer numbers";
        return false;
    }
    tract.from = static_cast<std::uint32_t>(from);
    tract.to = static_cast<std::uint32_t>(to);
    return true;
}

bool CommandLine::Parse(int argc, const char* const* argv, std::string& error) {
    *this = CommandLine();
    Words words;
    if (!ReadWords(argc, argv, *this, words, error)) return false;
    if (help || version) return true;
    if (command == Command::None) {
        error = "no command given (commands: " + CommandList() + "; see 'norvel --help')";
        return false;
    }
    return StoreOptions(words.options, *this, error) && StoreArguments(words.positional, *this, error) &&
           CheckWhole(*this, error);
}

namespace {

// The help of each command, without the options every command takes.
std::string InfoUsage() {
    return "usage: norvel info\n"
           "Shows the module's identification: description, reference, author,\n"
           "paradigm version, the library versions it was built against, paradigm\n"
           "name and implemented object types.\n";
}

std::string NewUsage() {
    return "usage: norvel new --layers LIST [--tract FROM:TO]... [--seed N] [--init-wts X] [-o OUT]\n"
           "Builds a new network and writes it as an NNML document.\n"
           "  --layers LIST    layers in order, comma-separated W or WxH: 2,2,1 or 8x8,16,4;\n"
           "                   W and H from 1 to 1000 each (the range of Retrovane.np), so\n"
           "                   the largest layer is 1000x1000; a layer of 1024 nodes is\n"
           "                   32x32. At most 1000 layers, and the whole network within\n"
           "                   the paradigm's storage bound of 1 GiB (more than 50 million\n"
           "                   weights)\n"
           "  --tract FROM:TO  a tract between two layers, by number from 0; repeat the\n"
           "                   option for more (default: a chain from each layer to the next)\n"
           "  --seed N         seed the generator first: the same command builds the same\n"
           "                   net (default: seeded anew every run)\n"
           "  --init-wts X     initial weights and biases are drawn uniformly from -X to X;\n"
           "                   kept in the network as \"InitWts\" (default 0.5)\n"
           "  -o OUT           write the document to OUT\n"
           "A new network learns with \"Eta\" 0.6 and \"Alpha\" 0.1 (train --eta, --alpha).\n";
}

std::string TrainUsage() {
    return "usage: norvel train NET PATTERNS [--epochs N] [--eta X] [--alpha X] [--goal E]\n"
           "         [--test FILE [--patience N] [--keep-best]] [--shuffle [--seed N]]\n"
           "         [--checkpoint FILE --checkpoint-every N] [--resume K] [--log CSV] [-o OUT]\n"
           "Trains NET on PATTERNS (inputs and targets on every line) and writes the\n"
           "trained network. Each epoch presents every pattern once and learns from it,\n"
           "in file order unless --shuffle is given.\n"
           "  --epochs N       the last epoch of the run (default 1000)\n"
           "  --eta X          learning rate, kept in the network as \"Eta\" (default: the\n"
           "                   network's own, 0.6 in a new one)\n"
           "  --alpha X        momentum, kept as \"Alpha\" (default: the network's own, 0.1\n"
           "                   in a new one)\n"
           "  --goal E         stop as soon as an epoch's summed squared error is at most E\n"
           "                   (default: no goal)\n"
           "  --test FILE      after every epoch, the summed squared error on the patterns\n"
           "                   of FILE, from passes forward only: nothing is learned from\n"
           "                   them (default: no test set)\n"
           "  --patience N     stop when the test error has not fallen for N epochs\n"
           "                   (default: never)\n"
           "  --keep-best      write the network of the epoch with the lowest test error\n"
           "                   (default: that of the last epoch)\n"
           "  --shuffle        present the patterns in a new order every epoch, drawn from\n"
           "                   the seed and the epoch's number\n"
           "  --seed N         the seed of --shuffle (default: drawn, and reported, so that\n"
           "                   the run can be repeated)\n"
           "  --checkpoint FILE --checkpoint-every N\n"
           "                   write the network to FILE after every N'th epoch, whole or\n"
           "                   not at all (it may name NET)\n"
           "  --resume K       the epochs already run on NET, a checkpoint: the same command\n"
           "                   with --resume K runs epochs K+1 to --epochs, numbered and\n"
           "                   shuffled as the whole run. A document holds no momentum\n"
           "                   terms, so a resumed run restarts its momentum at zero; only\n"
           "                   by that does it differ from the uninterrupted run (default 0)\n"
           "  --log CSV        write epoch,error lines to CSV (epoch,error,test_error with\n"
           "                   --test); errors are summed squared errors. Written as\n"
           "                   training goes (out at least every tenth of a second, so\n"
           "                   tail -f follows it); '-' is standard output when -o names\n"
           "                   a file\n"
           "  -o OUT           write the trained network to OUT (may name NET)\n"
           "Checkpoints and the network written have --precision digits.\n"
           "Ctrl-C (or SIGTERM, SIGHUP) ends the epoch after the pattern being learned and\n"
           "writes the network trained so far, then exits with 130 (143, 129); a second one\n"
           "ends at once and writes nothing, as does any other signal that ends a program\n"
           "(SIGQUIT, SIGUSR1, ...). A signal ignored at the start (nohup) stays ignored.\n"
           "An epoch whose error is not finite stops the run with an error, and nothing\n"
           "is written. A target outside 0 to 1, which logistic outputs never leave, gives\n"
           "a warning naming the first such line.\n";
}

std::string RunUsage() {
    return "usage: norvel run NET PATTERNS [--inputs] [--targets] [-o OUT]\n"
           "Prints the output layer's activations for every pattern, one line each.\n"
           "When PATTERNS holds targets, each line ends with the pattern's squared error\n"
           "and a last line gives the total. Groups of columns are two blanks apart.\n"
           "  --inputs         the pattern's inputs first, before the outputs\n"
           "  --targets        the pattern's targets after the outputs (PATTERNS must\n"
           "                   hold them)\n"
           "  -o OUT           write the lines to OUT instead of standard output\n";
}

std::string TestUsage() {
    return "usage: norvel test NET PATTERNS [--json]\n"
           "Runs every pattern of PATTERNS (inputs and targets on every line) through NET,\n"
           "learning nothing, and prints the number of patterns, the summed squared error\n"
           "and the mean squared error (per output value). When the targets name classes\n"
           "(every pattern one-hot, or 0 or 1 for one output; within 0.1) it also prints\n"
           "the accuracy, the predicted class being the largest output (for one output:\n"
           "class 1 when the output is at least 0.5), and the confusion matrix, a row per\n"
           "target class and a column per predicted class.\n"
           "  --json           the same as one JSON object, numbers with 17 digits\n";
}

std::string ShowUsage() {
    return "usage: norvel show NET [OBJECT] [--summary] [--weights] [--all]\n"
           "Lists every layer, node, tract and connection of NET with its name and values;\n"
           "for a network of more than " + std::to_string(NetworkView::kListingLimit) +
           " nodes and weights, the summary instead.\n"
           "OBJECT names one object, listed with what lies under it:\n"
           "  General          the network's own values (\"Eta\", \"Alpha\", ...)\n"
           "  Layer(i)         layer i, its nodes Node(k) and the tracts into it (in a\n"
           "                   network from new, the layers are numbered from 0 in the\n"
           "                   order of --layers)\n"
           "  Tract(to,from)   the tract from layer `from` into layer `to`; its connections\n"
           "                   are Weight(to,from): from node `from` of the source layer to\n"
           "                   node `to` of the layer it leads to\n"
           "  --summary        a line per layer and tract: its shape, the count of its\n"
           "                   values (a layer's \"Bias\", a tract's \"Weight\") and their\n"
           "                   minimum, maximum, mean and standard deviation\n"
           "  --weights        every tract at or under OBJECT as a matrix: a row per node\n"
           "                   it leads to, a column per node it comes from\n"
           "  --all            list every value however many there are\n";
}

std::string PlotUsage() {
    return "usage: norvel plot curve LOG.csv [LOG2.csv ...] [--log-scale] [--goal E] [-o OUT]\n"
           "       norvel plot net NET [--color act|bias] [--patterns FILE --pattern K] [-o OUT]\n"
           "       norvel plot weights NET 'Tract(to,from)' [--fields] [-o OUT]\n"
           "       norvel plot regions NET PATTERNS [--resolution N] [-o OUT]\n"
           "Draws a picture as a standalone SVG document (any browser shows it).\n"
           "  curve            the error per epoch of the --log files of train, the test\n"
           "                   error dashed where a log has it; each file its own colour\n"
           "  --log-scale      a logarithmic error axis\n"
           "  --goal E         the goal as a line\n"
           "  net              the layers in learning order, input at the left, each the\n"
           "                   grid of its nodes; the tracts with their sizes and weight\n"
           "                   ranges; every connection where both layers have at most\n"
           "                   32 nodes\n"
           "  --color act|bias fill the nodes by activation (default) or by bias\n"
           "  --patterns FILE --pattern K\n"
           "                   the activations after a forward pass of the K'th pattern\n"
           "                   of FILE (from 1)\n"
           "  weights          a tract's weights as a heat map, a row per node of the\n"
           "                   to-layer; larger than 128 a side, averages of blocks\n"
           "  --fields         one image per to-node, its weights on the from-layer's grid\n"
           "  regions          for a network with two inputs, the output over the input\n"
           "                   plane (the patterns' range and a tenth more on each side)\n"
           "                   with the 0.5 line, or the largest of several outputs; the\n"
           "                   patterns of PATTERNS as points coloured by their targets\n"
           "  --resolution N   samples along each axis, 2 to 300 (default 100)\n"
           "  -o OUT           write the picture to OUT\n";
}

std::string StudioUsage() {
    return "usage: norvel studio [NET] [--patterns FILE]... [--port N] [--open] [--bind ADDRESS]\n"
           "Serves the studio, a page in your browser to build, train, inspect, edit and\n"
           "save a network. Prints the page's address once (studio: http://...) and\n"
           "serves until Ctrl-C. The address holds a key that only this run knows.\n"
           "  NET              the network to open; the page's Save writes it back, whole\n"
           "                   or not at all; a NET that does not exist yet is created by\n"
           "                   Save (default: a new network, downloaded from the page)\n"
           "  --patterns FILE  a pattern file to offer in the page; repeat for more\n"
           "  --port N         listen on port N (default: a free port)\n"
           "  --open           open the page in the desktop's browser\n"
           "  --bind ADDRESS   listen on ADDRESS instead of 127.0.0.1: anyone who can\n"
           "                   reach it and has the address's key can use the studio\n";
}

std::string ProgramUsage() {
    return "usage: norvel COMMAND [ARGUMENTS] [OPTIONS]\n"
           "Builds, trains, runs, inspects and saves networks through a paradigm module.\n"
           "\n"
           "Commands:\n"
           "  info                  the module's identification\n"
           "  new --layers LIST     build a new network\n"
           "  train NET PATTERNS    train a network\n"
           "  run NET PATTERNS      the output activations for every pattern\n"
           "  test NET PATTERNS     errors, accuracy and confusion matrix on PATTERNS\n"
           "  show NET [OBJECT]     the objects of a network with their values\n"
           "  plot PICTURE ...      an SVG picture: curve, net, weights or regions\n"
           "  studio [NET]          build, train and inspect networks in the browser\n"
           "  help [COMMAND]        this text, or that of one command\n"
           "\n"
           "Pattern files: one pattern per line, values separated by blanks or commas;\n"
           "blank lines and lines starting with '#' are ignored. A line holds the input\n"
           "layer's node count of values, then (for train and test always, for run\n"
           "optionally) the output layer's node count of targets.\n"
           "\n"
           "Objects are named as the paradigm names them: General is the network as a\n"
           "whole (\"Eta\", \"Alpha\", \"InitWts\", ...); Layer(i) is layer i; Node(k) node k\n"
           "of its layer; Tract(to,from) the weights from layer `from` into layer `to`;\n"
           "and Weight(to,from) in a tract the weight from node `from` of the source\n"
           "layer to node `to` of the layer the tract leads to.\n"
           "'norvel COMMAND --help' or 'norvel help COMMAND' describes one command.\n";
}

// What every command's help ends with.
std::string CommonUsage() {
    return "\nOptions for every command:\n"
           "  --plugin PATH    the paradigm module (default: Retrovane.np installed beside\n"
           "                   the program, or the one in the build tree)\n"
           "  --precision P    significant digits of real numbers in saved documents,\n"
           "                   1 to 17 (default 17, lossless; 6 gives the classic form);\n"
           "                   when given, also the digits that run, test and show print\n"
           "                   (default there 6)\n"
           "  --help           this text ('norvel help COMMAND' is the same)\n"
           "  --version        the program's version and that of its Paradigms library\n"
           "  --lenient        (train, run, test, show, plot) take a document as the reader\n"
           "                   leaves it, without checking that it gave the whole network\n"
           "NET, PATTERNS and --test FILE may be '-' for standard input (one of them at a\n"
           "time). Without -o, a document goes to standard output; progress and messages\n"
           "go to standard error. An output file is written beside its target (through a\n"
           "symbolic link, beside the file it leads to) with the target's mode, and\n"
           "replaces it only when every output of the command is complete; devices, FIFOs\n"
           "and sockets are written directly. Documents and pattern files are read as\n"
           "they come; a pattern file holds one pattern per line, each value at most 100\n"
           "characters long.\n";
}

}  // namespace

std::string CommandLine::Usage(Command command) {
    std::string text;
    switch (command) {
        case Command::Info: text = InfoUsage(); break;
        case Command::New: text = NewUsage(); break;
        case Command::Train: text = TrainUsage(); break;
        case Command::Run: text = RunUsage(); break;
        case Command::Test: text = TestUsage(); break;
        case Command::Show: text = ShowUsage(); break;
        case Command::Plot: text = PlotUsage(); break;
        case Command::Studio: text = StudioUsage(); break;
        case Command::None: text = ProgramUsage(); break;
    }
    return text + CommonUsage();
}

}  // namespace NorvelHost
