#include "Program.h"

#include <sys/stat.h>

#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <csignal>
#include <exception>
#include <fstream>
#include <limits>
#include <memory>
#include <new>
#include <random>
#include <sstream>
#include <vector>

#include "AtomicFile.h"
#include "Document.h"
#include "Evaluation.h"
#include "EvaluationReport.h"
#include "ResultEvaluation.h"
#include "ResultReport.h"
#include "NetworkDriver.h"
#include "NetworkView.h"
#include "NumberText.h"
#include "OutputBuffer.h"
#include "PatternFile.h"
#include "PatternStore.h"
#include "PluginLocator.h"
#include "Progress.h"
#include "Signals.h"
#include "SweepCommand.h"
#include "SweepRule.h"
#include "Trainer.h"
#include "TrainingState.h"
#include "norvel/ParadigmsVersion.h"

#if defined(_WIN32)
#  include <windows.h>
#endif

namespace NorvelHost {

namespace {

bool IsStandardStream(const std::string& path) { return path.empty() || path == "-"; }

#if defined(_WIN32)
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

// Whether `path` is a character device (/dev/null), which two outputs may
// share: each write goes to the device as it is.
bool IsCharacterDevice(const std::string& path) {
#if defined(_WIN32)
    (void)path;
    return false;
#else
    struct stat s;
    return stat(path.c_str(), &s) == 0 && S_ISCHR(s.st_mode);
#endif
}

// Whether two names denote one file: the same name, or the same existing file.
bool SameFile(const std::string& a, const std::string& b) {
    if (IsStandardStream(a) || IsStandardStream(b)) return false;
    if (a == b) return true;
#if defined(_WIN32)
    return FullPath(a) == FullPath(b);
#else
    struct stat sa;
    struct stat sb;
    const bool hasA = stat(a.c_str(), &sa) == 0;
    const bool hasB = stat(b.c_str(), &sb) == 0;
    if (hasA && hasB) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    // A file that does not exist yet: the names, once normalised.
    return !hasA && !hasB && AtomicFile::Normalised(a) == AtomicFile::Normalised(b);
#endif
}

// A seed for a run that names none; reported, so that the run can be repeated.
std::uint32_t RandomSeed() {
    std::random_device device;
    const auto now = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    return static_cast<std::uint32_t>(device() ^ now ^ (now >> 32));
}

Trainer::Settings SettingsFor(const CommandLine& line) {
    Trainer::Settings settings;
    settings.epochs = line.epochs;
    settings.resumeAfter = line.resume;
    settings.hasGoal = line.hasGoal;
    settings.goal = line.goal;
    settings.shuffle = line.shuffle;
    settings.seed = line.hasSeed ? line.seed : line.shuffle ? RandomSeed() : 0;
    settings.patience = line.patience;
    settings.keepBest = line.keepBest;
    settings.checkpoint = line.checkpoint;
    settings.checkpointEvery = line.checkpointEvery;
    settings.precision = line.precision;
    settings.patternsName = Document::DisplayName(line.patterns);
    settings.testName = Document::DisplayName(line.test);
    return settings;
}

// Why standard output could not be written, with the system's reason
// where the program's buffer kept it.
std::string StandardOutputError(std::ostream& out) {
    const OutputBuffer* buffer = dynamic_cast<const OutputBuffer*>(out.rdbuf());
    if (buffer != nullptr && buffer->Failed()) return buffer->Error();
    return "cannot write to standard output";
}

// --set NAME=VALUE and the shorthands that stand for one, in the network.
// A shorthand names a parameter the catalogue must have; a paradigm without
// it refuses the option by name.
bool ApplySettings(const CommandLine& line, NetworkDriver& driver, std::string& error) {
    struct Shorthand {
        const char* option;
        const char* parameter;
        bool given;
        double value;
    };
    const Shorthand shorthands[] = {{"--init-wts", "InitWts", line.hasInitWts, line.initWts},
                                    {"--eta", "Eta", line.hasEta, line.eta},
                                    {"--alpha", "Alpha", line.hasAlpha, line.alpha}};
    for (const Shorthand& s : shorthands) {
        if (s.given && !driver.SetGeneralReal(s.parameter, s.value)) {
            error = std::string(s.option) + ": " + driver.Error();
            Norvel::ULong ignored = 0;
            if (!driver.FindParameter(Norvel::kTypeGeneral, s.parameter, ignored)) {
                std::string known;
                for (const std::string& n : driver.GeneralNames()) known += (known.empty() ? "" : ", ") + n;
                error = std::string(s.option) + " sets \"" + s.parameter +
                        "\", which this paradigm does not have; its General parameters are " + known +
                        " (set them with --set NAME=VALUE)";
            }
            return false;
        }
    }
    for (const auto& setting : line.settings) {
        if (!driver.SetGeneral(setting.first, setting.second)) {
            error = "--set: " + driver.Error();
            return false;
        }
    }
    return true;
}

// One line of run: [inputs]  outputs  [targets or labels]  [the pattern's
// error], each group two blanks from the next.
void RunLine(const CommandLine& line, const PatternFile::Pattern& p, const std::vector<double>& outputs,
             bool showError, double error, int digits, std::string& row, const std::string& answer) {
    row.clear();
    auto values = [digits, &row](const std::vector<double>& list) {
        for (std::size_t k = 0; k < list.size(); ++k) row += (k == 0 ? "" : " ") + NumberText::FormatReal(list[k], digits);
        row += "  ";
    };
    if (line.inputColumns) values(p.inputs);
    values(outputs);
    // Through a preparation: the class the outputs name, or the value.
    if (!answer.empty()) row += answer + "  ";
    if (line.targetColumns) values(p.targets);
    if (showError) row += NumberText::FormatReal(error, digits);
    while (!row.empty() && row.back() == ' ') row.pop_back();
}

}  // namespace

Program::Program(std::istream& in, std::ostream& out, std::ostream& err, bool errIsTerminal, std::string argv0)
    : in_(in), out_(out), err_(err), errIsTerminal_(errIsTerminal), argv0_(std::move(argv0)) {}

std::string Program::StandardOutputErrorText() const { return StandardOutputError(out_); }

int Program::Fail(const std::string& message) {
    // A reader that went away ends the command as it ends every filter:
    // quietly, with the status of a program that SIGPIPE ended.
    if (message.find(": " + std::string(std::strerror(EPIPE))) != std::string::npos) return kBrokenPipe;
    // After a signal, what failed failed because of it: the run ends as a
    // signal ends it, with one message.
    if (Signalled()) {
        const bool consequence = message.size() >= 11 && message.compare(message.size() - 11, 11, "interrupted") == 0;
        return Interrupted(NothingWritten() + (consequence ? std::string() : " (" + message + ")"));
    }
    err_ << "norvel: " << message << '\n' << std::flush;
    return kFailure;
}

std::string Program::NothingWritten() const {
    return directOutput_ ? "the output is incomplete" : "nothing written";
}

int Program::Run(int argc, const char* const* argv) {
    try {
        arguments_.assign(argv + (argc > 0 ? 1 : 0), argv + argc);
        if (argc > 1 && std::string(argv[1]) == "sweep") return Sweep(argc, argv);
        if (argc > 1 && std::string(argv[1]) == "check") return Check(argc, argv);
        if (argc == 3 && std::string(argv[1]) == "help" && std::string(argv[2]) == "check") {
            out_ << CheckUsage() << std::flush;
            return kSuccess;
        }
        if (argc == 3 && std::string(argv[1]) == "help" && std::string(argv[2]) == "sweep") {
            out_ << SweepCommand::Usage() << std::flush;
            return kSuccess;
        }
        CommandLine line;
        std::string error;
        if (!line.Parse(argc, argv, error)) {
            err_ << "norvel: " << error << '\n' << std::flush;
            return kUsage;
        }
        if (line.help || line.version) {
            if (line.help) {
                out_ << CommandLine::Usage(line.command);
            } else {
                out_ << "norvel " << NORVEL_VERSION << " (Paradigms "
                     << NumberText::FormatVersion(GetParadigmsVersion()) << ")\n";
            }
            return Checked(kSuccess);
        }
        // Only train goes on after a first signal, to write what it has;
        // any other command's output gives up at once.
        OutputBuffer* standardOutput = dynamic_cast<OutputBuffer*>(out_.rdbuf());
        if (standardOutput != nullptr && line.command != CommandLine::Command::Train) standardOutput->StopWhen(signal_);
        // A curve is drawn from logs alone.
        const bool needsModule =
            (line.command != CommandLine::Command::Plot || line.picture != CommandLine::Picture::Curve) &&
            line.command != CommandLine::Command::Prepare;
        if (needsModule && !OpenModule(line)) return kFailure;
        return Checked(Dispatch(line));
    } catch (const std::bad_alloc&) {
        return Fail("out of memory");
    } catch (const std::exception& e) {
        return Fail(e.what());
    }
}

int Program::Checked(int code) {
    // Whatever went to standard output must have got there: a success is
    // one only once it is out.
    out_.flush();
    if (code == kSuccess && !out_) {
        directOutput_ = true;
        return Fail(StandardOutputError(out_));
    }
    return code;
}

int Program::Dispatch(const CommandLine& line) {
    // Every output that can be named is checked before any work: a target
    // that could not be written or replaced is refused now, not after it.
    std::string error;
    // (prepare's -o is a prefix of its three files, which it checks itself.)
    if (line.command != CommandLine::Command::Studio && line.command != CommandLine::Command::Prepare &&
        !AtomicFile::Check(line.output, AtomicFile::Mode::Replace, error)) {
        return Fail(error);
    }
    switch (line.command) {
        case CommandLine::Command::Info: return Info(line);
        case CommandLine::Command::New: return New(line);
        case CommandLine::Command::Train: return Train(line);
        case CommandLine::Command::Run: return RunPatterns(line);
        case CommandLine::Command::Test: return Test(line);
        case CommandLine::Command::Show: return Show(line);
        case CommandLine::Command::Plot: return Plot(line);
        case CommandLine::Command::Studio: return Studio(line);
        case CommandLine::Command::Prepare: return Prepare(line);
        case CommandLine::Command::None: break;
    }
    return Fail("no command given");
}

bool Program::NamesSameFile(const std::string& a, const std::string& b) { return SameFile(a, b); }

int Program::Interrupted(const std::string& what) {
    const int number = signal_ != nullptr ? static_cast<int>(*signal_) : 0;
    const CaughtSignal* caught = FindCaughtSignal(number);
    const char* name = caught != nullptr ? caught->name : "a signal";
    err_ << "norvel: interrupted by " << name << ": " << what << '\n' << std::flush;
    return 128 + number;
}

std::unique_ptr<InputBuffer> Program::OpenInput(const std::string& path, std::string& error) {
    std::unique_ptr<InputBuffer> input;
    if (path == "-") {
        input.reset(new InputBuffer(0, false, Document::DisplayName(path)));
    } else {
        int fd = -1;
        if (!InputBuffer::OpenFile(path, fd, error)) return nullptr;
        input.reset(new InputBuffer(fd, true, path));
    }
    input->StopWhen(signal_);
    return input;
}

bool Program::WriteDocument(const std::string& text, const std::string& output, std::string& error) {
    AtomicFile file;
    file.StopWhen(signal_);
    if (!file.Open(output, &out_, AtomicFile::Mode::Replace, error)) return false;
    directOutput_ = file.Direct();
    file.Stream() << text;
    return file.Commit(error);
}

bool Program::SaveInto(Norvel::Paradigm& paradigm, const CommandLine& line, AtomicFile& output, std::string& error) {
    if (!Document::Save(paradigm, line.precision, output.Stream(), error) || output.Failed()) {
        if (output.Failed()) error = output.Error();
        output.Abandon();
        return false;
    }
    return output.Finish(error);
}

ParadigmModule::ParadigmPtr Program::LoadNetwork(const std::string& net, bool lenient, std::string& error) {
    // The document whose beginning chose the module is read on from there.
    std::unique_ptr<InputBuffer> input = std::move(netInput_);
    if (!input || netInputPath_ != net) input = OpenInput(net, error);
    if (!input) return nullptr;
    ParadigmModule::ParadigmPtr paradigm = module_.Create();
    if (!paradigm) {
        error = module_.Error();
        return nullptr;
    }
    if (!Document::Load(*paradigm, *input, lenient, error)) return nullptr;
    return paradigm;
}

bool Program::LoadWithEnds(const CommandLine& line, ParadigmModule::ParadigmPtr& paradigm,
                           NetworkDriver::Ends& ends, std::string& error) {
    paradigm = LoadNetwork(line.net, line.lenient, error);
    if (!paradigm) return false;
    NetworkDriver driver(*paradigm);
    if (!SweepRule::Check(*paradigm, error) || !driver.FindEnds(ends)) {
        error = Document::DisplayName(line.net) + ": " + (error.empty() ? driver.Error() : error);
        return false;
    }
    return true;
}

bool Program::ReadPatterns(const CommandLine& line, const std::string& path, const NetworkDriver::Ends& ends,
                           PatternFile::Targets targets, PatternFile& patterns, std::string& error) {
    std::unique_ptr<InputBuffer> input = OpenInput(path, error);
    if (!input) return false;
    std::istream in(input.get());
    patterns.StopWhen(signal_);
    if (!line.prep.empty()) patterns.SetPreparation(&preparation_);
    const std::size_t mebibyte = std::size_t{1} << 20;
    const std::size_t most = std::numeric_limits<std::size_t>::max() / mebibyte;
    if (line.patternMemory != 0) {
        patterns.SetBound(line.patternMemory > most ? std::numeric_limits<std::size_t>::max()
                                                    : static_cast<std::size_t>(line.patternMemory) * mebibyte);
    }
    if (patterns.Read(in, Document::DisplayName(path), ends.inputNodes.size(), ends.outputNodes.size(), targets,
                      error)) {
        return true;
    }
    if (patterns.PassedBound()) error += "; --pattern-memory MIB raises it";
    return false;
}

bool Program::LoadWithPatterns(const CommandLine& line, PatternFile::Targets targets,
                               ParadigmModule::ParadigmPtr& paradigm, NetworkDriver::Ends& ends, PatternFile& patterns,
                               std::string& error) {
    if (!LoadWithEnds(line, paradigm, ends, error)) return false;
    // A paradigm that learns without targets takes the inputs, and labels after them.
    NetworkDriver driver(*paradigm);
    if (!driver.LearnsFromTargets()) targets = PatternFile::Targets::Labels;
    return ReadPatterns(line, line.patterns, ends, targets, patterns, error);
}

int Program::New(const CommandLine& line) {
    ParadigmModule::ParadigmPtr paradigm = module_.Create();
    if (!paradigm) return Fail(module_.Error());
    NetworkDriver driver(*paradigm);
    // Before anything is drawn, so that the command alone decides the network.
    if (line.hasSeed) paradigm->SetSeed(line.seed);
    std::string error;
    if (!ApplySettings(line, driver, error)) return Fail(error);

    std::vector<CommandLine::LayerShape> layers = line.layers;
    if (!line.prepFor.empty() && !LayersFor(line, layers, error)) return Fail(error);
    std::vector<Norvel::ULong> slots;
    for (const CommandLine::LayerShape& shape : layers) {
        Norvel::IDX layer;
        if (!driver.InsertLayer(shape.width, shape.height, layer)) {
            return Fail("layer " + std::to_string(slots.size()) + ": " + driver.Error());
        }
        slots.push_back(layer.GetIndex());
    }
    std::vector<CommandLine::TractPair> tracts = line.tracts;
    if (tracts.empty()) {
        for (std::size_t i = 0; i + 1 < slots.size(); ++i) tracts.push_back({slots[i], slots[i + 1]});
    } else {
        // The command line numbers the layers in order; the paradigm has its own slots.
        for (CommandLine::TractPair& t : tracts) t = {slots[t.from], slots[t.to]};
    }
    for (const CommandLine::TractPair& t : tracts) {
        if (!driver.InsertTract(t.from, t.to)) return Fail(driver.Error());
    }

    // What train and run would refuse is refused now, with the reason.
    if (!SweepRule::Check(*paradigm, error)) return Fail(error);
    AtomicFile output;
    output.StopWhen(signal_);
    if (!output.Open(line.output, &out_, AtomicFile::Mode::Replace, error)) return Fail(error);
    directOutput_ = output.Direct();
    if (!SaveInto(*paradigm, line, output, error)) return Fail(error);
    if (!output.Replace(error)) return Fail(error);
    return kSuccess;
}

bool Program::CheckTrainFiles(const CommandLine& line, std::string& error) {
    // An input is overwritten only by -o naming NET; the checkpoint may name NET too.
    const std::pair<const char*, const std::string*> outputs[] = {
        {"-o", &line.output}, {"--log", &line.log}, {"--checkpoint", &line.checkpoint}};
    const std::pair<const char*, const std::string*> inputs[] = {
        {"the network file", &line.net}, {"the pattern file", &line.patterns}, {"the test set", &line.test}};
    for (std::size_t o = 0; o < 3; ++o) {
        const std::string& name = *outputs[o].second;
        for (std::size_t i = 0; i < 3; ++i) {
            if (i == 0 && o != 1) continue;
            if (SameFile(name, *inputs[i].second)) {
                error = std::string(outputs[o].first) + " names " + inputs[i].first + " '" + name + "'";
                return false;
            }
        }
        for (std::size_t other = o + 1; other < 3; ++other) {
            if (SameFile(name, *outputs[other].second) && !IsCharacterDevice(name)) {
                error = std::string(outputs[o].first) + " and " + outputs[other].first + " name the same file '" +
                        name + "'";
                return false;
            }
        }
    }
    // Written during the run: checked now, so that nothing is trained for
    // an output that could not take it (-o is checked for every command).
    if (!AtomicFile::Check(line.log, AtomicFile::Mode::InPlace, error)) return false;
    if (!line.checkpoint.empty()) {
        if (!AtomicFile::Check(line.checkpoint, AtomicFile::Mode::Replace, error)) return false;
        if (!line.test.empty() &&
            !AtomicFile::Check(TrainingState::PathFor(line.checkpoint), AtomicFile::Mode::Replace, error)) {
            return false;
        }
    }
    return true;
}

bool Program::ReadTestSet(const CommandLine& line, const NetworkDriver::Ends& ends, PatternFile& test,
                          std::string& error) {
    return ReadPatterns(line, line.test, ends,
                        ends.targets ? PatternFile::Targets::Required : PatternFile::Targets::Labels, test, error);
}

bool Program::OpenTrainOutputs(const CommandLine& line, std::unique_ptr<AtomicFile>& output,
                               std::unique_ptr<AtomicFile>& log, std::string& error) {
    // Created before the work, so that a name that cannot be written is
    // reported at once; the network replaces its target only at the end.
    // The log is written as training goes, so that it can be followed; a
    // second signal makes their writes give up.
    output.reset(new AtomicFile);
    output->StopWhen(again_);
    if (!output->Open(line.output, &out_, AtomicFile::Mode::Replace, error)) return false;
    if (line.log.empty()) return true;
    log.reset(new AtomicFile);
    log->StopWhen(again_);
    if (!log->Open(line.log, &out_, AtomicFile::Mode::InPlace, error)) return false;
    log->Stream().precision(line.precision);
    // The pattern counts make the summed errors comparable as means per pattern.
    log->Stream() << (line.test.empty() ? "epoch,error,patterns\n" : "epoch,error,test_error,patterns,test_patterns\n");
    return true;
}

int Program::Train(const CommandLine& line) {
    std::string error;
    if (!CheckTrainFiles(line, error)) return Fail(error);

    ParadigmModule::ParadigmPtr paradigm;
    NetworkDriver::Ends ends;
    PatternFile patterns;
    PatternFile test;
    if (!line.prep.empty() && !LoadPreparation(line.prep, error)) return Fail(error);
    if (!LoadWithPatterns(line, PatternFile::Targets::Required, paradigm, ends, patterns, error) ||
        (!line.test.empty() && !ReadTestSet(line, ends, test, error))) {
        return Fail(error);
    }
    NetworkDriver driver(*paradigm);

    std::unique_ptr<AtomicFile> output;
    std::unique_ptr<AtomicFile> log;
    if (!OpenTrainOutputs(line, output, log, error)) return Fail(error);
    directOutput_ = output->Direct();

    if (!ApplySettings(line, driver, error)) return Fail(error);
    if (!driver.PrepareSweeps()) return Fail(driver.Error());

    if (driver.LearnsFromTargets()) WarnOfTargets(line, patterns, *paradigm);
    Trainer::Settings settings = SettingsFor(line);
    settings.stop = signal_;
    if (line.shuffle && !line.hasSeed) err_ << "shuffling with --seed " << settings.seed << '\n';
    Trainer trainer(*paradigm, ends, patterns.Patterns(), line.test.empty() ? nullptr : &test.Patterns(), settings);
    if (line.resume > 0 && !line.test.empty() && !IsStandardStream(line.net)) {
        const std::string state = TrainingState::PathFor(line.net);
        bool found = false;
        if (!trainer.RestoreState(state, found)) return Fail(trainer.Error());
        if (!found && (line.patience > 0 || line.keepBest)) {
            err_ << "norvel: warning: no training state '" << state << "' beside the checkpoint: the lowest test"
                 << " error and the patience are counted anew from epoch " << line.resume + 1 << '\n';
        }
    }

    if (!RunEpochs(line, trainer, log.get(), patterns.Patterns().Size(),
                   line.test.empty() ? 0 : test.Patterns().Size(), error)) {
        return Fail(error);
    }
    const bool interrupted = trainer.Stopped() == Trainer::Stop::Interrupted;
    if (interrupted && !(again_ != nullptr && *again_ != 0)) {
        // Said now, as a save can take a while; the last line says what was written.
        const CaughtSignal* caught = FindCaughtSignal(static_cast<int>(*signal_));
        err_ << "norvel: " << (caught != nullptr ? caught->name : "a signal") << ": stopping in epoch "
             << trainer.Epoch() + 1 << " after " << trainer.PatternsDone() << " of " << patterns.Patterns().Size()
             << " patterns; writing " << TrainedNetwork(line, trainer, true)
             << " (a second signal ends without writing)\n"
             << std::flush;
    } else if (!interrupted && trainer.Stopped() == Trainer::Stop::Patience) {
        err_ << "stopped early: the test error has not improved for " << line.patience
             << (line.patience == 1 ? " epoch\n" : " epochs\n") << std::flush;
    }
    return WriteTrained(line, trainer, *output, log.get(), interrupted);
}

std::string Program::TrainedNetwork(const CommandLine& line, const Trainer& trainer, bool interrupted) {
    if (line.keepBest && trainer.BestEpoch() != 0) {
        return "the network of epoch " + std::to_string(trainer.BestEpoch()) + ", the lowest test error,";
    }
    return interrupted ? "the network trained so far" : "the trained network";
}

int Program::WriteTrained(const CommandLine& line, Trainer& trainer, AtomicFile& output, AtomicFile* log,
                          bool interrupted) {
    // Every output complete before the network replaces its target.
    std::string error;
    if (!trainer.Result(output.Stream(), error) || !output.Finish(error) || (log && !log->Finish(error))) {
        if (output.Failed()) error = output.Error();
        output.Abandon();
        return Fail(error);
    }
    if (!output.Replace(error)) return Fail(error);
    const std::string where = IsStandardStream(line.output) ? std::string("standard output") : "'" + line.output + "'";
    // A signal during the run, or during the save that then completed: the
    // network is whole, and the status says that the run did not end by itself.
    if (Signalled()) return Interrupted(TrainedNetwork(line, trainer, interrupted) + " is written to " + where);
    if (trainer.BestEpoch() != 0) {
        err_ << "lowest test error " << NumberText::FormatReal(trainer.BestTestError(), 6) << " after epoch "
             << trainer.BestEpoch() << (line.keepBest ? ": the network of that epoch is written\n" : "\n")
             << std::flush;
    }
    return kSuccess;
}

bool Program::RunEpochs(const CommandLine& line, Trainer& trainer, AtomicFile* log, std::size_t patterns,
                        std::size_t testPatterns, std::string& error) {
    Progress progress(err_, errIsTerminal_, line.epochs, line.resume);
    Trainer::EpochResult epoch;
    auto flushed = std::chrono::steady_clock::now();
    while (trainer.Step(epoch)) {
        if (log) {
            log->Stream() << epoch.epoch << ',' << epoch.error;
            if (epoch.tested) log->Stream() << ',' << epoch.testError;
            log->Stream() << ',' << patterns;
            if (epoch.tested) log->Stream() << ',' << testPatterns;
            log->Stream() << '\n';
            // Out at least every tenth of a second, so that it can be followed;
            // a failed write ends the run at once.
            const auto now = std::chrono::steady_clock::now();
            if (now - flushed >= std::chrono::milliseconds(100)) {
                log->Stream().flush();
                flushed = now;
            }
            if (log->Failed()) {
                error = log->Error();
                return false;
            }
        }
        progress.Update(epoch.epoch, epoch.error);
    }
    if (trainer.Stopped() == Trainer::Stop::Failed) {
        error = trainer.Error();
        return false;
    }
    if (trainer.Stopped() != Trainer::Stop::Interrupted) {
        progress.Finish(trainer.Epoch(), trainer.LastError(), line.hasGoal, line.goal,
                        trainer.Stopped() == Trainer::Stop::Goal);
    }
    return true;
}

void Program::WarnOfTargets(const CommandLine& line, const PatternFile& patterns, Norvel::Paradigm& paradigm) {
    // A target beyond the outputs' range (0 to 1 for logistic units) can
    // never be approached, and the error never falls below the distance.
    double low = 0.0, high = 0.0;
    if (!NetworkDriver(paradigm).ActivationRange(low, high)) return;
    for (const PatternStore::Pattern p : patterns.Patterns()) {
        for (const double t : p.targets) {
            if (t >= low && t <= high) continue;
            err_ << "norvel: warning: " << Document::DisplayName(line.patterns) << ":" << p.line << ": the target "
                 << NumberText::FormatReal(t, 6) << " lies outside the outputs' range from "
                 << NumberText::FormatReal(low, 6) << " to " << NumberText::FormatReal(high, 6)
                 << ", which they never leave\n";
            return;
        }
    }
}

int Program::RunPatterns(const CommandLine& line) {
    std::string error;
    if (SameFile(line.output, line.net) || SameFile(line.output, line.patterns)) {
        return Fail("-o names an input of run '" + line.output + "'");
    }
    if (!line.prep.empty() && !LoadPreparation(line.prep, error)) return Fail(error);
    ParadigmModule::ParadigmPtr paradigm = LoadNetwork(line.net, line.lenient, error);
    if (!paradigm) return Fail(error);
    NetworkDriver driver(*paradigm);
    NetworkDriver::Ends ends;
    if (!SweepRule::Check(*paradigm, error) || !driver.FindEnds(ends)) {
        return Fail(Document::DisplayName(line.net) + ": " + (error.empty() ? driver.Error() : error));
    }
    AtomicFile output;
    output.StopWhen(signal_);
    if (!output.Open(line.output, &out_, AtomicFile::Mode::Replace, error)) return Fail(error);
    directOutput_ = output.Direct();
    std::unique_ptr<InputBuffer> input = OpenInput(line.patterns, error);
    if (!input) return Fail(error);
    // Each pattern's outputs go out before more input is waited for, so
    // that the command works as a filter.
    input->FlushBeforeReading(&output.Stream());
    std::istream in(input.get());
    // A paradigm that learns without targets gives each pattern's error
    // itself ("TSE"); what follows the inputs are labels.
    const bool targets = driver.LearnsFromTargets();
    PatternFile patterns;
    if (hasPreparation_) patterns.SetPreparation(&preparation_);
    patterns.Begin(in, Document::DisplayName(line.patterns), ends.inputNodes.size(), ends.outputNodes.size(),
                   targets ? PatternFile::Targets::Optional : PatternFile::Targets::Labels);

    const int digits = line.precisionGiven ? line.precision : kListingDigits;
    double total = 0.0;
    std::vector<double> outputs;
    std::string row;
    PatternFile::Pattern p;
    while (patterns.Next(p, error)) {
        if (line.targetColumns && !patterns.HasTargets()) {
            return Fail("--targets: " + Document::DisplayName(line.patterns) + " holds no " +
                        (targets ? "targets" : "labels"));
        }
        double patternError = 0.0;
        if (!driver.PresentPattern(ends, p.inputs, nullptr) || !driver.Upsweep() || !driver.ReadOutputs(ends, outputs) ||
            (!targets && !driver.PatternError(patternError))) {
            return Fail(Document::DisplayName(line.patterns) + ":" + std::to_string(p.line) + ": " + driver.Error());
        }
        if (targets && patterns.HasTargets()) patternError = Evaluation::SquaredError(outputs, p.targets);
        const bool showError = !targets || patterns.HasTargets();
        RunLine(line, p, outputs, showError, patternError, digits, row,
                hasPreparation_ ? PreparedAnswer(outputs, digits) : std::string());
        total += patternError;
        output.Stream() << row << '\n';
        if (output.Failed()) return Fail(output.Error());
    }
    if (Signalled()) return Interrupted(NothingWritten());
    if (!error.empty()) {
        output.Stream().flush();
        return Fail(error);
    }
    if (!targets || patterns.HasTargets()) output.Stream() << "total " << NumberText::FormatReal(total, digits) << '\n';
    if (!output.Commit(error)) return Fail(error);
    return kSuccess;
}

int Program::Test(const CommandLine& line) {
    std::string error;
    ParadigmModule::ParadigmPtr paradigm;
    NetworkDriver::Ends ends;
    if (!line.prep.empty() && !LoadPreparation(line.prep, error)) return Fail(error);
    if (!LoadWithEnds(line, paradigm, ends, error)) return Fail(error);
    // The patterns are measured as they are read: none is needed twice.
    std::unique_ptr<InputBuffer> input = OpenInput(line.patterns, error);
    if (!input) return Fail(error);
    std::istream in(input.get());
    PatternFile patterns;
    patterns.StopWhen(signal_);
    const std::string name = Document::DisplayName(line.patterns);
    if (!ends.targets) {
        // A paradigm that learns without targets: its own results, and labels.
        patterns.Begin(in, name, ends.inputNodes.size(), 0, PatternFile::Targets::Labels);
        ResultEvaluation results(*paradigm, ends);
        if (!results.Prepare(error)) return Fail(Document::DisplayName(line.net) + ": " + error);
        if (!results.Measure(patterns, name, error)) return Signalled() ? Interrupted("nothing written") : Fail(error);
        const ResultEvaluation::Summary summary = results.Result();
        out_ << (line.json ? ResultReport::Json(summary)
                           : ResultReport::Text(summary, line.precisionGiven ? line.precision : kListingDigits))
             << std::flush;
        return out_ ? kSuccess : Fail(StandardOutputError(out_));
    }
    if (hasPreparation_) patterns.SetPreparation(&preparation_);
    patterns.Begin(in, name, ends.inputNodes.size(), ends.outputNodes.size(), PatternFile::Targets::Required);
    NetworkDriver driver(*paradigm);
    Evaluation evaluation(ends.outputNodes.size());
    if (!evaluation.Measure(driver, ends, patterns, name, error)) {
        return Fail(error);
    }
    Evaluation::Summary summary = evaluation.Result();
    const int digits = line.precisionGiven ? line.precision : kListingDigits;
    const std::vector<std::string>* classes = nullptr;
    std::string scaled;
    if (hasPreparation_ && preparation_.target.categorical) {
        classes = &preparation_.target.classes;
    } else if (hasPreparation_) {
        // A value, not classes, however near 0.1 and 0.9 its targets lie;
        // its error on the target's own scale says more.
        summary.classification = false;
        const double range = (preparation_.target.maximum - preparation_.target.minimum) /
                             (Preparation::kTargetHigh - Preparation::kTargetLow);
        const double error = std::sqrt(summary.meanSquaredError) * range;
        scaled = line.json ? NumberText::FormatReal(error, 17)
                           : "root mean squared error " + NumberText::FormatReal(error, digits) + " (in " +
                                 EvaluationReport::Label(preparation_.target.column) + "'s own units)\n";
    }
    std::string report = line.json ? EvaluationReport::Json(summary, classes)
                                   : EvaluationReport::Text(summary, digits, classes) + scaled;
    if (line.json && !scaled.empty()) report.insert(report.size() - 2, ", \"target_rms_error\": " + scaled);
    out_ << report << std::flush;
    return out_ ? kSuccess : Fail(StandardOutputError(out_));
}

}  // namespace NorvelHost
