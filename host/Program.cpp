/*
 * Carries out one command line from parsing to exit code. Run parses the arguments, loads the
 * paradigm module and hands over to the method for the chosen command, which creates a paradigm,
 * works on it through a NetworkDriver and writes a network document or a listing. Helpers return
 * false or null with an error text, which the command methods pass to Fail for printing. Each
 * paradigm is a local of its command, so it is destroyed while the module that made it is still
 * loaded.
 */
#include "Program.h"

#include <sys/stat.h>

#include <exception>
#include <fstream>
#include <memory>
#include <new>
#include <sstream>
#include <vector>

#include "AtomicFile.h"
#include "Document.h"
#include "NetworkDriver.h"
#include "NumberText.h"
#include "PatternFile.h"
#include "PluginLocator.h"
#include "Progress.h"

#if defined(_WIN32)
#  include <windows.h>
#endif

namespace NorvelHost {

namespace {

// Digits of the numbers that run and show print unless --precision is given.
constexpr int kListingDigits = 6;

// Both an empty name and "-" stand for a standard stream, so callers must test this before
// treating a name as a file.
bool IsStandardStream(const std::string& path) { return path.empty() || path == "-"; }

#if defined(_WIN32)
// Makes names comparable by resolving them against the current folder, using one separator and
// folding ASCII letters to lower case. The file need not exist; a name that cannot be resolved is
// compared as given.
std::string FullPath(const std::string& path) {
    char buffer[4096];
    const DWORD n = GetFullPathNameA(path.c_str(), sizeof buffer, buffer, nullptr);
    if (n == 0 || n >= sizeof buffer) return path;
    std::string full(buffer, n);
    for (char& c : full) {
        if (c == '/') c = '\\';
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return full;
}
#endif

// Whether two names denote one file: the same name, or the same existing file.
bool SameFile(const std::string& a, const std::string& b) {
    // Standard streams are never reported as clashing with a file, nor with each other.
    if (IsStandardStream(a) || IsStandardStream(b)) return false;
    if (a == b) return true;
#if defined(_WIN32)
    return FullPath(a) == FullPath(b);
#else
    struct stat sa;
    struct stat sb;
    // Device and inode together identify a file, so hard links and symbolic links to it are
    // recognised. stat fails for a name that does not exist yet, which then matches only by its
    // text.
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
#endif
}

std::string ObjectTypes(Norvel::ULong types) {
    static const std::pair<Norvel::ULong, const char*> names[] = {
        {Norvel::kTypeGeneral, "General"}, {Norvel::kTypeModel, "Model"},   {Norvel::kTypeModule, "Module"},
        {Norvel::kTypeLayer, "Layer"},     {Norvel::kTypeTract, "Tract"},   {Norvel::kTypeNode, "Node"},
        {Norvel::kTypeConnection, "Connection"}, {Norvel::kTypeComponent, "Component"}};
    std::string text = std::to_string(types);
    // The first name found is preceded by a colon and later ones by commas; bits without a name in
    // the table show only in the number.
    const char* separator = ": ";
    for (const auto& n : names) {
        if ((types & n.first) != 0) {
            text += separator;
            text += n.second;
            separator = ", ";
        }
    }
    return text;
}

// On success `in` points either at standard input or at the caller's `file`, which must therefore
// stay alive for as long as `in` is read.
bool OpenPatterns(const std::string& path, std::istream& standardInput, std::ifstream& file, std::istream*& in,
                  std::string& error) {
    if (path == "-") {
        in = &standardInput;
        return true;
    }
    if (!Document::Open(path, file, error)) return false;
    in = &file;
    return true;
}

}  // namespace

Program::Program(std::istream& in, std::ostream& out, std::ostream& err, bool errIsTerminal, std::string argv0)
    : in_(in), out_(out), err_(err), errIsTerminal_(errIsTerminal), argv0_(std::move(argv0)) {}

// Returning the failure code lets a command end with "return Fail(...)"; the bool helpers ignore
// it and return false themselves.
int Program::Fail(const std::string& message) {
    err_ << "norvel: " << message << '\n' << std::flush;
    return kFailure;
}

int Program::Run(int argc, const char* const* argv) {
    try {
        CommandLine line;
        std::string error;
        if (!line.Parse(argc, argv, error)) {
            err_ << "norvel: " << error << '\n' << std::flush;
            // Errors in the command line have their own exit code, apart from failures of the work
            // itself.
            return kUsage;
        }
        // Help is answered before the module is loaded, so it works even where no module can be
        // found.
        if (line.help) {
            out_ << CommandLine::Usage(line.command) << std::flush;
            return kSuccess;
        }
        // OpenModule has already printed its reason, so calling Fail here would report the problem
        // twice.
        if (!OpenModule(line)) return kFailure;
        switch (line.command) {
            case CommandLine::Command::Info: return Info();
            case CommandLine::Command::New: return New(line);
            case CommandLine::Command::Train: return Train(line);
            case CommandLine::Command::Run: return RunPatterns(line);
            case CommandLine::Command::Show: return Show(line);
            case CommandLine::Command::None: break;
        }
        // Reached only when parsing succeeded without naming a command.
        return Fail("no command given");
    } catch (const std::bad_alloc&) {
        // An exception unwinds the command first, so its paradigm and uncommitted files are
        // destroyed before the message is printed.
        return Fail("out of memory");
    } catch (const std::exception& e) {
        return Fail(e.what());
    }
}

bool Program::OpenModule(const CommandLine& line) {
    std::string path;
    if (!line.plugin.empty()) {
        // A named module is the only one tried; when it fails to load, the usual places are not
        // searched instead.
        path = PluginLocator::Explicit(line.plugin);
    } else {
        const PluginLocator locator = PluginLocator::ForProgram(argv0_.c_str());
        path = locator.Find();
        if (path.empty()) {
            std::string places;
            // Lists the same candidates that Find has just tried, in the same order, so that the
            // message shows where a module could be put.
            for (const std::string& c : locator.Candidates()) places += (places.empty() ? "" : ", ") + c;
            Fail(std::string("cannot find ") + PluginLocator::kModuleName + " (looked at: " +
                 (places.empty() ? "nothing" : places) + "); name it with --plugin PATH");
            return false;
        }
    }
    if (!module_.Open(path)) {
        Fail(module_.Error());
        return false;
    }
    return true;
}

bool Program::WriteDocument(const std::string& text, const std::string& output, std::string& error) {
    if (IsStandardStream(output)) {
        out_ << text << std::flush;
        // The flush comes before this test because a full disk or closed pipe may show only when
        // buffered text is really written.
        if (!out_) {
            error = "cannot write to standard output";
            return false;
        }
        return true;
    }
    AtomicFile file;
    if (!file.Open(output, error)) return false;
    file.Stream() << text;
    return file.Commit(error);
}

ParadigmModule::ParadigmPtr Program::LoadNetwork(const std::string& net, std::string& error) {
    std::string document;
    // The whole document is read before a paradigm is created, so an unreadable file costs no work
    // in the module.
    if (!Document::ReadAll(net, in_, document, error)) return nullptr;
    ParadigmModule::ParadigmPtr paradigm = module_.Create();
    if (!paradigm) {
        error = module_.Error();
        return nullptr;
    }
    // When loading fails, the half-filled paradigm is deleted on return and the caller sees only
    // null and the error.
    if (!Document::Load(*paradigm, document, net, error)) return nullptr;
    return paradigm;
}

// The network has to come first: its input and output nodes determine how many values each pattern
// line must hold. The results go to the caller's objects, which are to be used only after a return
// of true.
bool Program::LoadWithPatterns(const CommandLine& line, PatternFile::Targets targets,
                               ParadigmModule::ParadigmPtr& paradigm, NetworkDriver::Ends& ends, PatternFile& patterns,
                               std::string& error) {
    paradigm = LoadNetwork(line.net, error);
    if (!paradigm) return false;
    // This driver ends with the method, but `ends` remains usable by another driver on the same
    // paradigm, as Train and RunPatterns do.
    NetworkDriver driver(*paradigm);
    if (!driver.FindEnds(ends)) {
        error = Document::DisplayName(line.net) + ": " + driver.Error();
        return false;
    }
    std::ifstream file;
    std::istream* in = nullptr;
    if (!OpenPatterns(line.patterns, in_, file, in, error)) return false;
    // Read stores the numbers in `patterns`, so the file may close when this method returns.
    return patterns.Read(*in, Document::DisplayName(line.patterns), ends.inputNodes.size(), ends.outputNodes.size(),
                         targets, error);
}

int Program::Info() {
    // The module's functions answer most rows, but the paradigm's name, its version and its object
    // types have to be asked of an instance.
    ParadigmModule::ParadigmPtr paradigm = module_.Create();
    if (!paradigm) return Fail(module_.Error());
    const std::string reference = module_.Reference();
    out_ << "Module            " << module_.Path() << '\n'
         << "Description       " << module_.Description() << '\n'
         << "Reference         " << (reference.empty() ? "(none)" : reference) << '\n'
         << "Author            " << module_.Author() << '\n'
         << "Paradigm version  " << NumberText::FormatVersion(module_.ParadigmVersion()) << '\n'
         << "Built against     Paradigms " << NumberText::FormatVersion(module_.ParadigmsVersion()) << '\n'
         << "                  Components " << NumberText::FormatVersion(module_.ComponentsVersion()) << '\n'
         << "                  NorvelCore " << NumberText::FormatVersion(module_.NorvelCoreVersion()) << '\n'
         << "Paradigm name     " << paradigm->GetParadigmName() << " (version " << paradigm->GetMajorVersion() << "."
         << paradigm->GetMinorVersion() << ")\n"
         << "Object types      " << ObjectTypes(paradigm->ImplementsWhichObject()) << '\n'
         << std::flush;
    return out_ ? kSuccess : Fail("cannot write to standard output");
}

int Program::New(const CommandLine& line) {
    ParadigmModule::ParadigmPtr paradigm = module_.Create();
    if (!paradigm) return Fail(module_.Error());
    NetworkDriver driver(*paradigm);
    // Before anything is drawn, so that the command alone decides the network.
    if (line.hasSeed) paradigm->SetSeed(line.seed);
    if (line.hasInitWts && !driver.SetGeneralReal("InitWts", line.initWts)) return Fail(driver.Error());

    // Maps the position of a layer on the command line to the slot the paradigm gave it, since the
    // two need not be equal.
    std::vector<Norvel::ULong> slots;
    for (const CommandLine::LayerShape& shape : line.layers) {
        Norvel::IDX layer;
        if (!driver.InsertLayer(shape.width, shape.height, layer)) {
            return Fail("layer " + std::to_string(slots.size()) + ": " + driver.Error());
        }
        slots.push_back(layer.GetIndex());
    }
    std::vector<CommandLine::TractPair> tracts = line.tracts;
    if (tracts.empty()) {
        // Without explicit tracts the layers form a chain: slots 3, 5 and 8 give 3 to 5 and 5 to
        // 8. Writing i + 1 on the left avoids wrapping below zero when there are no layers.
        for (std::size_t i = 0; i + 1 < slots.size(); ++i) tracts.push_back({slots[i], slots[i + 1]});
    } else {
        // The command line numbers the layers in order; the paradigm has its own slots.
        for (CommandLine::TractPair& t : tracts) t = {slots[t.from], slots[t.to]};
    }
    for (const CommandLine::TractPair& t : tracts) {
        if (!driver.InsertTract(t.from, t.to)) return Fail(driver.Error());
    }

    std::string text;
    std::string error;
    // The document is built in memory first, so a network that cannot be saved never reaches the
    // output file.
    if (!Document::Save(*paradigm, line.precision, text, error)) return Fail(error);
    if (!WriteDocument(text, line.output, error)) return Fail(error);
    return kSuccess;
}

// Trains pattern by pattern in file order until the epochs run out or the goal is met, then saves
// the network. A failure before the commits at the end returns without committing either file.
int Program::Train(const CommandLine& line) {
    std::string error;
    // An input is overwritten only by -o naming NET.
    if (SameFile(line.output, line.patterns)) return Fail("-o names the pattern file '" + line.patterns + "'");
    if (!line.log.empty()) {
        if (SameFile(line.log, line.net)) return Fail("--log names the network file '" + line.net + "'");
        if (SameFile(line.log, line.patterns)) return Fail("--log names the pattern file '" + line.patterns + "'");
        if (SameFile(line.log, line.output)) return Fail("--log and -o name the same file '" + line.log + "'");
    }

    ParadigmModule::ParadigmPtr paradigm;
    NetworkDriver::Ends ends;
    PatternFile patterns;
    // Targets are required here because every pattern is presented together with them.
    if (!LoadWithPatterns(line, PatternFile::Targets::Required, paradigm, ends, patterns, error)) return Fail(error);
    NetworkDriver driver(*paradigm);

    // Outputs are created before the work, so that a name that cannot be
    // written is reported at once; they replace their targets only at the end.
    std::unique_ptr<AtomicFile> output;
    // `output` stays null for standard output, and the end of the method relies on that to choose
    // how to write.
    if (!IsStandardStream(line.output)) {
        output.reset(new AtomicFile);
        if (!output->Open(line.output, error)) return Fail(error);
    }
    std::unique_ptr<AtomicFile> log;
    if (!line.log.empty()) {
        log.reset(new AtomicFile);
        if (!log->Open(line.log, error)) return Fail(error);
        log->Stream().precision(line.precision);
        log->Stream() << "epoch,error\n";
    }

    if (line.hasEta && !driver.SetGeneralReal("Eta", line.eta)) return Fail(driver.Error());
    if (line.hasAlpha && !driver.SetGeneralReal("Alpha", line.alpha)) return Fail(driver.Error());
    // A failed lookup ends the command here, before any progress is shown.
    if (!driver.PrepareSweeps()) return Fail(driver.Error());

    Progress progress(err_, errIsTerminal_, line.epochs);
    std::uint64_t epoch = 0;
    double epochError = 0.0;
    bool reached = false;
    // With zero epochs the loop is skipped, and the network is saved as loaded apart from any Eta
    // or Alpha set above.
    while (epoch < line.epochs) {
        double sum = 0.0;
        for (const PatternFile::Pattern& p : patterns.Patterns()) {
            double patternError = 0.0;
            if (!driver.PresentPattern(ends, p.inputs, &p.targets) || !driver.Upsweep() || !driver.Downsweep() ||
                !driver.PatternError(patternError)) {
                return Fail(Document::DisplayName(line.patterns) + ":" + std::to_string(p.line) + ": " + driver.Error());
            }
            sum += patternError;
        }
        ++epoch;
        epochError = sum;
        if (log) log->Stream() << epoch << ',' << sum << '\n';
        progress.Update(epoch, sum);
        // The goal is compared with the sum over all patterns, not with their mean: four patterns
        // with an error of 0.25 each give 1, which meets a goal of 1. A sum that is NaN never
        // meets it, so training goes on to the last epoch.
        if (line.hasGoal && sum <= line.goal) {
            reached = true;
            break;
        }
    }
    progress.Finish(epoch, epochError, line.hasGoal, line.goal, reached);

    std::string text;
    if (!Document::Save(*paradigm, line.precision, text, error)) return Fail(error);
    // The network is committed before the log, so a log that fails still leaves the trained
    // network in place, although the command reports failure.
    if (output) {
        output->Stream() << text;
        if (!output->Commit(error)) return Fail(error);
    } else if (!WriteDocument(text, "", error)) {
        return Fail(error);
    }
    if (log && !log->Commit(error)) return Fail(error);
    return kSuccess;
}

int Program::RunPatterns(const CommandLine& line) {
    std::string error;
    ParadigmModule::ParadigmPtr paradigm;
    NetworkDriver::Ends ends;
    PatternFile patterns;
    if (!LoadWithPatterns(line, PatternFile::Targets::Optional, paradigm, ends, patterns, error)) return Fail(error);
    NetworkDriver driver(*paradigm);

    // The precision meant for documents applies to listings only when it was given explicitly;
    // otherwise the shorter listing default is used.
    const int digits = line.precisionGiven ? line.precision : kListingDigits;
    // Lines are collected here and printed together, so a pattern that fails midway leaves no
    // partial results on standard output.
    std::ostringstream result;
    double total = 0.0;
    std::vector<double> outputs;
    for (const PatternFile::Pattern& p : patterns.Patterns()) {
        // Targets are withheld from the network even when the file has them; they serve only for
        // the error computed below.
        if (!driver.PresentPattern(ends, p.inputs, nullptr) || !driver.Upsweep() || !driver.ReadOutputs(ends, outputs)) {
            return Fail(Document::DisplayName(line.patterns) + ":" + std::to_string(p.line) + ": " + driver.Error());
        }
        for (std::size_t k = 0; k < outputs.size(); ++k) {
            result << (k == 0 ? "" : " ") << NumberText::FormatReal(outputs[k], digits);
        }
        if (patterns.HasTargets()) {
            double squared = 0.0;
            for (std::size_t k = 0; k < outputs.size(); ++k) {
                // Read guarantees one target for each output node. Targets 1 and 0 with outputs
                // 0.5 and 0.5 give 0.25 + 0.25, so 0.5 is added to the line and to the total.
                const double e = p.targets[k] - outputs[k];
                squared += e * e;
            }
            total += squared;
            result << "  " << NumberText::FormatReal(squared, digits);
        }
        result << '\n';
    }
    if (patterns.HasTargets()) result << "total " << NumberText::FormatReal(total, digits) << '\n';
    out_ << result.str() << std::flush;
    return out_ ? kSuccess : Fail("cannot write to standard output");
}

int Program::Show(const CommandLine& line) {
    std::string error;
    ParadigmModule::ParadigmPtr paradigm = LoadNetwork(line.net, error);
    if (!paradigm) return Fail(error);
    NetworkDriver driver(*paradigm);
    // The listing goes straight to the output stream, so a write error is noticed only by the test
    // after the flush.
    driver.List(out_, line.precisionGiven ? line.precision : kListingDigits);
    out_ << std::flush;
    return out_ ? kSuccess : Fail("cannot write to standard output");
}

}  // namespace NorvelHost
