/*
 * Turns the program's arguments into the fields of a CommandLine, or into one error message. Parse
 * works in two passes: the first sorts the words into command, file names and option-value pairs,
 * looking each option up in one table; the second, run once the command is known, checks that each
 * option applies, converts its value and stores it. Checks that need several fields at once, such
 * as tract numbers against the layer list, come last. Usage holds the help text for each command.
 */
#include "CommandLine.h"

#include <set>

#include "NumberText.h"

namespace NorvelHost {

namespace {

using Command = CommandLine::Command;

// One row of the option table. `takesValue` steers the first pass of Parse; `repeatable` and
// `commands` are checked in the second. A new option needs a row here and a branch in Parse that
// stores its value.
struct OptionInfo {
    const char* name;
    bool takesValue;
    bool repeatable;
    // The commands that accept the option; None marks one for every command.
    std::vector<Command> commands;
};

const std::vector<OptionInfo>& Options() {
    // Built once and never changed, so the pointers that FindOption returns into it stay valid.
    // Both spellings of an option have a row, with the same settings.
    static const std::vector<OptionInfo> options = {
        {"--plugin", true, false, {Command::None}},
        {"--precision", true, false, {Command::None}},
        {"--help", false, true, {Command::None}},
        {"-h", false, true, {Command::None}},
        {"--layers", true, false, {Command::New}},
        {"--tract", true, true, {Command::New}},
        {"--seed", true, false, {Command::New}},
        {"--init-wts", true, false, {Command::New}},
        {"--epochs", true, false, {Command::Train}},
        {"--eta", true, false, {Command::Train}},
        {"--alpha", true, false, {Command::Train}},
        {"--goal", true, false, {Command::Train}},
        {"--log", true, false, {Command::Train}},
        {"-o", true, false, {Command::New, Command::Train}},
        {"--output", true, false, {Command::New, Command::Train}},
    };
    return options;
}

// Matches whole names, with no abbreviations: --prec is unknown. The caller cuts off "=value"
// first.
const OptionInfo* FindOption(const std::string& name) {
    for (const OptionInfo& o : Options()) {
        if (name == o.name) return &o;
    }
    return nullptr;
}

bool Applies(const OptionInfo& o, Command c) {
    for (Command a : o.commands) {
        if (a == Command::None || a == c) return true;
    }
    return false;
}

// None doubles as the answer for a word that is no command; Parse reports it as unknown.
Command CommandFromName(const std::string& word) {
    if (word == "info") return Command::Info;
    if (word == "new") return Command::New;
    if (word == "train") return Command::Train;
    if (word == "run") return Command::Run;
    if (word == "show") return Command::Show;
    return Command::None;
}

// Canonical spelling of an option that has two.
std::string Canonical(const std::string& name) {
    // Options are stored under one spelling, so "-o a --output b" is caught as a repeat and the
    // second pass tests one name.
    if (name == "--output") return "-o";
    if (name == "-h") return "--help";
    return name;
}

struct Given {
    std::string name;
    std::string value;
};

// The upper bound goes into the parser and the lower one is tested here, and both ends are
// allowed: --precision accepts 1 and refuses 0, with the same message as for text that is no
// number.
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

}  // namespace

const char* CommandLine::CommandName(Command command) {
    switch (command) {
        case Command::Info: return "info";
        case Command::New: return "new";
        case Command::Train: return "train";
        case Command::Run: return "run";
        case Command::Show: return "show";
        case Command::None: break;
    }
    return "norvel";
}

// Reads W or WxH items between commas: 8x8,16,4 gives 8 by 8, 16 by 1 and 4 by 1. The result
// replaces what `layers` held; after an error it may contain the items before the bad one.
bool CommandLine::ParseLayers(const std::string& text, std::vector<LayerShape>& layers, std::string& error) {
    layers.clear();
    if (text.empty()) {
        error = "--layers: the list is empty";
        return false;
    }
    std::size_t start = 0;
    while (true) {
        // The last item has no comma and runs to the end. After a trailing comma `start` equals
        // the length, substr returns an empty string, and "2,2," fails with "layer 2 is empty".
        const std::size_t comma = text.find(',', start);
        const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // The count so far is the zero-based number of this layer, the same numbering that --tract
        // uses.
        const std::string position = "--layers: layer " + std::to_string(layers.size());
        if (item.empty()) {
            error = position + " is empty";
            return false;
        }
        LayerShape shape;
        const std::size_t x = item.find_first_of("xX");
        std::uint64_t w = 0;
        // Stays 1 when the item has no x, so a bare width makes a layer one node high.
        std::uint64_t h = 1;
        const bool ok = x == std::string::npos
                            ? NumberText::ParseUnsigned(item, 0xFFFFFFFFu, w)
                            : NumberText::ParseUnsigned(item.substr(0, x), 0xFFFFFFFFu, w) &&
                                  NumberText::ParseUnsigned(item.substr(x + 1), 0xFFFFFFFFu, h);
        if (!ok || w == 0 || h == 0) {
            error = position + ": '" + item + "' is not W or WxH with whole numbers of at least 1";
            return false;
        }
        // Tested before the push, so exactly kMaxLayers are accepted and the next one is refused.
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

// Splits FROM:TO at the first colon; 0:2 gives from 0 and to 2. Equal numbers are accepted, since
// a layer may have a tract to itself. Whether the layers exist is left to Parse, as --layers may
// follow --tract on the command line.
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
    // Options wait here until the command is known, so they may stand before it, as in "norvel
    // --eta 0.5 train net pats".
    std::vector<Given> options;
    std::vector<std::string> positional;
    bool optionsEnded = false;
    bool commandSeen = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i] != nullptr ? argv[i] : "";
        // A lone "-" is not an option, because it stands for standard input as NET or PATTERNS.
        // After "--" every word counts as a plain one, even with a leading dash.
        const bool looksLikeOption = !optionsEnded && arg.size() > 1 && arg[0] == '-';
        if (!looksLikeOption) {
            if (!commandSeen) {
                commandSeen = true;
                command = CommandFromName(arg);
                if (command == Command::None) {
                    error = "unknown command '" + arg + "' (commands: info, new, train, run, show)";
                    return false;
                }
            } else {
                positional.push_back(arg);
            }
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        std::string name = arg;
        std::string value;
        bool inlineValue = false;
        const std::size_t equals = arg.find('=');
        // An attached value needs a double-dash option. The first '=' splits, so --plugin=a=b
        // gives the path a=b, while -o=x is looked up whole and is unknown.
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
        // The valueless options in the table are the two spellings of help, so this branch sets
        // `help` without looking at the name; another valueless option would need its own case.
        if (!option->takesValue) {
            if (inlineValue) {
                error = "option '" + name + "' takes no value";
                return false;
            }
            help = true;
            continue;
        }
        if (!inlineValue) {
            if (i + 1 >= argc || argv[i + 1] == nullptr) {
                error = "option '" + name + "' needs a value";
                return false;
            }
            // The next word is the value whatever it looks like, so in "--eta -0.5" the number is
            // not mistaken for an option. Advancing i keeps it from being read again as an option
            // or file name.
            value = argv[++i];
        }
        options.push_back({Canonical(name), value});
    }

    // Help wins over the remaining checks, so "norvel train --help" needs no files. An unknown
    // command or option has already been refused by the first pass, wherever it stood.
    if (help) return true;
    if (command == Command::None) {
        error = "no command given (commands: info, new, train, run, show; see 'norvel --help')";
        return false;
    }

    std::set<std::string> seen;
    for (const Given& g : options) {
        // Never null: the first pass kept names found in the table, and the canonical spellings
        // have rows of their own.
        const OptionInfo& option = *FindOption(g.name);
        if (!Applies(option, command)) {
            error = "option '" + g.name + "' does not apply to '" + CommandName(command) + "'";
            return false;
        }
        // insert reports false for a name already present. Repeatable options skip the set, so
        // several --tract reach their branch below, which refuses equal pairs itself.
        if (!option.repeatable && !seen.insert(g.name).second) {
            error = "option '" + g.name + "' given more than once";
            return false;
        }
        std::uint64_t whole = 0;
        if (g.name == "--plugin") {
            if (g.value.empty()) {
                error = "--plugin: the path is empty";
                return false;
            }
            plugin = g.value;
        } else if (g.name == "--precision") {
            if (!ParseWhole(g.name, g.value, 1, kMaxPrecision, whole, error)) return false;
            precision = static_cast<int>(whole);
            precisionGiven = true;
        } else if (g.name == "--layers") {
            if (!ParseLayers(g.value, layers, error)) return false;
        } else if (g.name == "--tract") {
            TractPair t;
            if (!ParseTract(g.value, t, error)) return false;
            // Compares numbers and direction, so 0:1 and 1:0 are two different tracts.
            for (const TractPair& other : tracts) {
                if (other.from == t.from && other.to == t.to) {
                    error = "--tract: " + g.value + " given more than once";
                    return false;
                }
            }
            tracts.push_back(t);
        } else if (g.name == "--seed") {
            // 0 is a valid seed, so `hasSeed` rather than the value tells whether the option was
            // given; the other has-flags work the same way.
            if (!ParseWhole(g.name, g.value, 0, 0xFFFFFFFFu, whole, error)) return false;
            seed = static_cast<std::uint32_t>(whole);
            hasSeed = true;
        } else if (g.name == "--init-wts") {
            if (!ParseFinite(g.name, g.value, initWts, error)) return false;
            hasInitWts = true;
        } else if (g.name == "--epochs") {
            // 0 is allowed, and no flag is kept: without the option `epochs` holds the value it
            // was reset to at the start.
            if (!ParseWhole(g.name, g.value, 0, 0xFFFFFFFFu, epochs, error)) return false;
        } else if (g.name == "--eta") {
            if (!ParseFinite(g.name, g.value, eta, error)) return false;
            hasEta = true;
        } else if (g.name == "--alpha") {
            if (!ParseFinite(g.name, g.value, alpha, error)) return false;
            hasAlpha = true;
        } else if (g.name == "--goal") {
            if (!ParseFinite(g.name, g.value, goal, error)) return false;
            hasGoal = true;
        } else if (g.name == "--log") {
            if (g.value.empty() || g.value == "-") {
                error = "--log: needs a file name";
                return false;
            }
            log = g.value;
        } else if (g.name == "-o") {
            if (g.value.empty()) {
                error = "-o: the file name is empty";
                return false;
            }
            output = g.value;
        }
    }

    const char* name = CommandName(command);
    // How many file names the command takes; `what` names them for the message when some are
    // missing.
    std::size_t wanted = 0;
    const char* what = "";
    switch (command) {
        case Command::Info:
        case Command::New: wanted = 0; break;
        case Command::Show: wanted = 1; what = "NET"; break;
        case Command::Train:
        case Command::Run: wanted = 2; what = "NET and PATTERNS"; break;
        case Command::None: break;
    }
    if (positional.size() < wanted) {
        error = std::string(name) + ": expected " + what;
        return false;
    }
    if (positional.size() > wanted) {
        // positional[wanted] is the first name too many, which exists because the size is larger.
        error = std::string(name) + ": unexpected argument '" + positional[wanted] + "'";
        return false;
    }
    for (const std::string& p : positional) {
        if (p.empty()) {
            error = std::string(name) + ": an empty file name";
            return false;
        }
    }
    if (wanted >= 1) net = positional[0];
    if (wanted >= 2) patterns = positional[1];
    if (command == Command::New && layers.empty()) {
        error = "new: --layers is required";
        return false;
    }
    // Runs after the options are read, so --tract may come before --layers. --tract belongs to
    // new, and new without layers has just been refused, so the list is not empty here and size()
    // - 1 cannot wrap around. With 3 layers, 0:3 fails on 3.
    for (const TractPair& t : tracts) {
        for (const std::uint32_t n : {t.from, t.to}) {
            if (n >= layers.size()) {
                error = "--tract " + std::to_string(t.from) + ":" + std::to_string(t.to) + ": there is no layer " +
                        std::to_string(n) + " (the layers are numbered 0 to " + std::to_string(layers.size() - 1) +
                        ")";
                return false;
            }
        }
    }
    // Standard input can be read through once, so it cannot supply both files.
    if (net == "-" && patterns == "-") {
        error = std::string(name) + ": NET and PATTERNS cannot both be standard input";
        return false;
    }
    return true;
}

std::string CommandLine::Usage(Command command) {
    // Appended to each text below, the general one included, so options for every command are
    // described in one place.
    const std::string common =
        "\nOptions for every command:\n"
        "  --plugin PATH    the paradigm module (default: Retrovane.np installed beside\n"
        "                   the program, or the one in the build tree)\n"
        "  --precision P    significant digits of real numbers in saved documents,\n"
        "                   1 to 17 (default 17, lossless; 6 gives the classic form);\n"
        "                   when given, also the digits that run and show print\n"
        "  --help           this text\n"
        "NET may be '-' for standard input. Without -o, a document goes to standard\n"
        "output; progress and messages go to standard error.\n";
    // None leaves the switch and gets the general text after it.
    switch (command) {
        case Command::Info:
            return "usage: norvel info\n"
                   "Shows the module's identification: description, reference, author,\n"
                   "paradigm version, the library versions it was built against, paradigm\n"
                   "name and implemented object types.\n" +
                   common;
        case Command::New:
            return "usage: norvel new --layers LIST [--tract FROM:TO]... [--seed N] [--init-wts X] [-o OUT]\n"
                   "Builds a new network and writes it as an NNML document.\n"
                   "  --layers LIST    layers in order, comma-separated W or WxH: 2,2,1 or 8x8,16,4\n"
                   "  --tract FROM:TO  a tract between two layers, by number from 0; repeat the\n"
                   "                   option for more (default: a chain from each layer to the next)\n"
                   "  --seed N         seed the generator first: the same command builds the same net\n"
                   "  --init-wts X     the range of the random initial weights and biases\n"
                   "  -o OUT           write the document to OUT\n" +
                   common;
        case Command::Train:
            return "usage: norvel train NET PATTERNS [--epochs N] [--eta X] [--alpha X] [--goal E]\n"
                   "                    [--log CSV] [-o OUT]\n"
                   "Trains NET on PATTERNS (inputs and targets on every line) and writes the\n"
                   "trained network. Each epoch presents every pattern once, in file order.\n"
                   "  --epochs N       at most N epochs (default 1000)\n"
                   "  --eta X          learning rate\n"
                   "  --alpha X        momentum\n"
                   "  --goal E         stop as soon as an epoch's summed squared error is at most E\n"
                   "  --log CSV        write epoch,error lines to CSV\n"
                   "  -o OUT           write the trained network to OUT (may name NET)\n" +
                   common;
        case Command::Run:
            return "usage: norvel run NET PATTERNS\n"
                   "Prints the output layer's activations for every pattern, one line each.\n"
                   "When PATTERNS holds targets, each line ends with the pattern's squared error\n"
                   "and a last line gives the total.\n" +
                   common;
        case Command::Show:
            return "usage: norvel show NET\n"
                   "Lists every layer, node, tract and connection of NET with its name and values.\n" +
                   common;
        case Command::None: break;
    }
    return "usage: norvel COMMAND [ARGUMENTS] [OPTIONS]\n"
           "Builds, trains, runs, inspects and saves networks through a paradigm module.\n"
           "\n"
           "Commands:\n"
           "  info                  the module's identification\n"
           "  new --layers LIST     build a new network\n"
           "  train NET PATTERNS    train a network\n"
           "  run NET PATTERNS      the output activations for every pattern\n"
           "  show NET              every object of a network with its values\n"
           "\n"
           "Pattern files: one pattern per line, values separated by blanks or commas;\n"
           "blank lines and lines starting with '#' are ignored. A line holds the input\n"
           "layer's node count of values, then (for train always, for run optionally)\n"
           "the output layer's node count of targets.\n"
           "'norvel COMMAND --help' describes one command.\n" +
           common;
}

}  // namespace NorvelHost
