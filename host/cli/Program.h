#ifndef NORVEL_HOST_PROGRAM_H
#define NORVEL_HOST_PROGRAM_H

#include <csignal>
#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "AtomicFile.h"
#include "CommandLine.h"
#include "InputBuffer.h"
#include "NetworkDriver.h"
#include "NetworkView.h"
#include "ParadigmModule.h"
#include "PatternFile.h"
#include "Preparation.h"
#include "Trainer.h"

namespace NorvelHost {

// The norvel program: one command per run. Documents and results go to `out`,
// progress and messages to `err`; each failure is one line on `err` and a
// non-zero exit code.
class Program {
public:
    // A run that a signal ends exits with 128 + its number; one whose
    // standard output (or output pipe) lost its reader with 128 + SIGPIPE,
    // as a filter that SIGPIPE ends.
    enum ExitCode { kSuccess = 0, kFailure = 1, kUsage = 2, kBrokenPipe = 128 + 13 };

    Program(std::istream& in, std::ostream& out, std::ostream& err, bool errIsTerminal, std::string argv0);

    int Run(int argc, const char* const* argv);

    // Where the program learns of signals: `signal` holds the number of the
    // first one, `again` is set by a second one. Train finishes its pattern
    // and writes what it has after the first; everything else gives up.
    void SetSignalFlags(const volatile std::sig_atomic_t* signal, const volatile std::sig_atomic_t* again) {
        signal_ = signal;
        again_ = again;
    }

private:
    int Fail(const std::string& message);
    // What a run that fails now has written: nothing, or part of a direct output.
    // Digits of the numbers that run, test and show print unless --precision is given.
    static constexpr int kListingDigits = 6;
    std::string NothingWritten() const;
    int Dispatch(const CommandLine& line);
    // `code`, once standard output has taken everything; a failure if not.
    int Checked(int code);
    // Why standard output could not be written.
    std::string StandardOutputErrorText() const;
    bool Signalled() const { return signal_ != nullptr && *signal_ != 0; }
    // Exit code and message of a run that a signal ended.
    int Interrupted(const std::string& what);

    // Opens the module the run uses: --plugin's, the one the document NET
    // belongs to, or the default one (ProgramModules.cpp).
    bool OpenModule(const CommandLine& line);
    // The module --plugin names: a file, or an installed module's name.
    bool ResolvePlugin(const std::string& plugin, std::string& path);
    // The installed module whose catalogue has the General parameters that
    // the document NET names; empty `path` for the default module.
    bool ChooseByDocument(const CommandLine& line, std::string& path);
    int Info(const CommandLine& line);
    // One module's identification, as info prints it.
    bool DescribeModule(ParadigmModule& module);
    int New(const CommandLine& line);
    int Train(const CommandLine& line);
    // Runs the epochs with progress and log lines; false with `error` set
    // when the run failed or its log could not be written.
    // `patterns` and `testPatterns` are the sizes of the sets, which the log
    // records beside each epoch's errors.
    bool RunEpochs(const CommandLine& line, Trainer& trainer, AtomicFile* log, std::size_t patterns,
                   std::size_t testPatterns, std::string& error);
    // Writes the network the run gives into `output` and finishes the log;
    // replaces the target only when both are complete.
    int WriteTrained(const CommandLine& line, Trainer& trainer, AtomicFile& output, AtomicFile* log, bool interrupted);
    // A warning naming the first target that no output can approach.
    void WarnOfTargets(const CommandLine& line, const PatternFile& patterns, Norvel::Paradigm& paradigm);
    // Which network the run writes, for messages.
    static std::string TrainedNetwork(const CommandLine& line, const Trainer& trainer, bool interrupted);
    // Refuses outputs of train that name one of its inputs or each other.
    bool CheckTrainFiles(const CommandLine& line, std::string& error);
    // Creates -o and --log of train (null for standard output, or no log).
    bool OpenTrainOutputs(const CommandLine& line, std::unique_ptr<AtomicFile>& output, std::unique_ptr<AtomicFile>& log,
                          std::string& error);
    // Reads --test FILE for the network's ends.
    bool ReadTestSet(const CommandLine& line, const NetworkDriver::Ends& ends, PatternFile& test, std::string& error);
    int RunPatterns(const CommandLine& line);
    int Test(const CommandLine& line);
    int Show(const CommandLine& line);
    // The weights of the tracts at or under `object` as matrices.
    bool ShowMatrices(NetworkView& view, NetworkDriver& driver, const Norvel::IDX& object, int digits);
    // plot: in ProgramPlot.cpp.
    int Plot(const CommandLine& line);
    int PlotCurve(const CommandLine& line);
    int PlotNet(const CommandLine& line);
    int PlotWeights(const CommandLine& line);
    int PlotRegions(const CommandLine& line);
    int PlotMap(const CommandLine& line);
    // Refuses -o naming one of plot's inputs.
    bool CheckPlotOutput(const CommandLine& line, std::string& error);

    // Whether two names denote one file: the same name, or the same existing file.
    static bool NamesSameFile(const std::string& a, const std::string& b);
    int Studio(const CommandLine& line);
    // norvel sweep, with its own arguments (SweepCommand).
    int Sweep(int argc, const char* const* argv);
    // norvel check MODULE: the conformance kit on a module, with its own
    // arguments (ProgramCheck.cpp).
    int Check(int argc, const char* const* argv);
    static std::string CheckUsage();
    // prepare, and the preparations that new --for and --prep read
    // (ProgramPrepare.cpp).
    int Prepare(const CommandLine& line);
    // Reads the preparation `path` into preparation_.
    bool LoadPreparation(const std::string& path, std::string& error);
    // The layers of new --for: the preparation's inputs, --hidden, its outputs.
    bool LayersFor(const CommandLine& line, std::vector<CommandLine::LayerShape>& layers, std::string& error);
    // What a pattern's outputs name through --prep: the class, or the value
    // on the target's own scale.
    std::string PreparedAnswer(const std::vector<double>& outputs, int digits) const;

    // A new paradigm holding the network of the document `net`; null with
    // `error` set when it cannot be read or does not load completely.
    ParadigmModule::ParadigmPtr LoadNetwork(const std::string& net, bool lenient, std::string& error);
    // The network of NET with its input and output layer.
    bool LoadWithEnds(const CommandLine& line, ParadigmModule::ParadigmPtr& paradigm, NetworkDriver::Ends& ends,
                      std::string& error);
    // Reads and holds the patterns of `path` for the network's ends, within
    // --pattern-memory; a signal during the read fails it.
    bool ReadPatterns(const CommandLine& line, const std::string& path, const NetworkDriver::Ends& ends,
                      PatternFile::Targets targets, PatternFile& patterns, std::string& error);
    // The network of NET with its input and output layer, and PATTERNS read for it.
    bool LoadWithPatterns(const CommandLine& line, PatternFile::Targets targets, ParadigmModule::ParadigmPtr& paradigm,
                          NetworkDriver::Ends& ends, PatternFile& patterns, std::string& error);

    // Opens `path` ("-": standard input) as an input named in messages.
    std::unique_ptr<InputBuffer> OpenInput(const std::string& path, std::string& error);
    // Writes a whole text to `output` ("" or "-": standard output) as every
    // output is written (AtomicFile).
    bool WriteDocument(const std::string& text, const std::string& output, std::string& error);
    // Saves the network into `output`, opened, and finishes it (not yet replacing its target).
    bool SaveInto(Norvel::Paradigm& paradigm, const CommandLine& line, AtomicFile& output, std::string& error);

    std::istream& in_;
    std::ostream& out_;
    std::ostream& err_;
    bool errIsTerminal_;
    std::string argv0_;
    // The command line after the program's name, as given.
    std::vector<std::string> arguments_;
    ParadigmModule module_;
    // NET, opened and its beginning read to choose the module; LoadNetwork
    // reads on from there.
    std::unique_ptr<InputBuffer> netInput_;
    std::string netInputPath_;
    // --prep's (or new --for's) preparation, once read.
    Preparation preparation_;
    bool hasPreparation_ = false;
    const volatile std::sig_atomic_t* signal_ = nullptr;
    const volatile std::sig_atomic_t* again_ = nullptr;
    // Whether the command's output goes straight out (standard output, a
    // device, a FIFO), so that a failure leaves part of it there.
    bool directOutput_ = false;
};

}  // namespace NorvelHost

#endif
