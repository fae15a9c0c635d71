// norvel sweep: many training runs of one network (SweepPlan, SweepRun) on
// worker processes (SweepPool), and their table.
#include <sys/stat.h>

#include <memory>
#include <sstream>
#include <thread>

#include "AtomicFile.h"
#include "Document.h"
#include "InputBuffer.h"
#include "ModuleChoice.h"
#include "NetworkDriver.h"
#include "NumberText.h"
#include "PatternFile.h"
#include "PluginLocator.h"
#include "Program.h"
#include "SweepCommand.h"
#include "SweepPool.h"
#include "SweepRule.h"

#if !defined(_WIN32)
#  include <sched.h>
#endif

namespace NorvelHost {

namespace {

// Counts the cores this process may run on, which an affinity mask can make fewer than the machine
// has: bound to 4 of 16 CPUs, it gives 4. hardware_concurrency may answer 0 when it cannot tell,
// hence the floor of 1.
std::size_t Cores() {
#if defined(__linux__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<std::size_t>(CPU_COUNT(&set));
#endif
    const unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? n : 1;
}

// Quotes a field when it holds a comma, a quote or a line end, and doubles the quotes inside: a"b
// becomes "a""b". Other text goes out as it is, so plain numbers stay bare.
std::string CsvField(const std::string& text) {
    if (text.find_first_of(",\"\n\r") == std::string::npos) return text;
    std::string quoted = "\"";
    for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

// The widths the file is read with are the network's own numbers of input and output nodes, so the
// ends must be found before this is called.
bool ReadPatternSet(const std::string& path, const NetworkDriver::Ends& ends, PatternFile& file, std::string& error) {
    std::ifstream in;
    if (!Document::Open(path, in, error)) return false;
    return file.Read(in, Document::DisplayName(path), ends.inputNodes.size(), ends.outputNodes.size(),
                     PatternFile::Targets::Required, error);
}

}  // namespace

// What can go wrong for the sweep as a whole (options, module, network, patterns, folder, table)
// is tried before the first run, so a mistake costs no training. The pool forks after that, and
// its workers inherit what is loaded here. A run that fails is a row of the table and does not
// stop the sweep.
int Program::Sweep(int argc, const char* const* argv) {
    SweepCommand command;
    std::string error;
    if (!command.Parse(argc, argv, error)) {
        err_ << "norvel: " << error << '\n' << std::flush;
        return kUsage;
    }
    if (command.help) {
        out_ << SweepCommand::Usage() << std::flush;
        return kSuccess;
    }
    // Compared before anything is opened for writing, so that a result cannot replace the network
    // or patterns it came from. An input left empty, as with no --test, is skipped.
    for (const std::string* input : {&command.net, &command.patterns, &command.test}) {
        for (const std::string* output : {&command.output, &command.best}) {
            if (!input->empty() && NamesSameFile(*input, *output)) return Fail("an output names the input '" + *input + "'");
        }
    }
    std::vector<SweepPlan::Run> runs;
    // The option accepts no 0, so a sample of 0 means --sample was not given.
    const bool planned = command.sample == 0
                             ? SweepPlan::Grid(command.axes, runs, error)
                             : SweepPlan::Sample(command.axes, command.sample, command.sampleSeed, runs, error);
    if (!planned) return Fail(error);

    // The network, read whole: every run starts from its document.
    std::string base;
    // The text is kept whole because the check below and each run load it again from its start.
    if (!Document::ReadAll(command.net, in_, base, error)) return Fail(error);
    std::string path;
    if (!command.plugin.empty()) {
        if (!ResolvePlugin(command.plugin, path)) return kFailure;
    } else {
        const PluginLocator locator = PluginLocator::ForProgram(argv0_.c_str());
        std::vector<std::string> names;
        // The choice of module looks no further than the head of the document; the minimum keeps a
        // shorter one from being read past its end.
        const std::size_t head = std::min(base.size(), ModuleChoice::kHeadBytes);
        if (ModuleChoice::GeneralNames(base.data(), head, names) && !names.empty()) {
            const std::vector<ModuleChoice::Candidate> candidates = ModuleChoice::Survey(locator.Modules());
            // With no candidates the choice is skipped and path stays empty, which leaves it to
            // Find below. With candidates, a choice that fails ends the sweep rather than falling
            // back to another module.
            if (!candidates.empty() &&
                !ModuleChoice::Choose(candidates, names, Document::DisplayName(command.net), path, error)) {
                return Fail(error);
            }
        }
        if (path.empty()) path = locator.Find();
        if (path.empty()) return Fail("cannot find a paradigm module; name it with --plugin PATH");
    }
    if (!module_.Open(path)) return Fail(module_.Error());
    // This paradigm serves to check the network and find its ends; the runs are given the module
    // and the document's text, not this object.
    ParadigmModule::ParadigmPtr paradigm = module_.Create();
    if (!paradigm) return Fail(module_.Error());
    InputBuffer document(base, Document::DisplayName(command.net));
    if (!Document::Load(*paradigm, document, false, error)) return Fail(error);
    NetworkDriver driver(*paradigm);
    NetworkDriver::Ends ends;
    // FindEnds is reached only if the rule check passes, so an empty error below means that the
    // driver failed and has the reason.
    if (!SweepRule::Check(*paradigm, error) || !driver.FindEnds(ends)) {
        return Fail(Document::DisplayName(command.net) + ": " + (error.empty() ? driver.Error() : error));
    }
    PatternFile patterns, test;
    if (!ReadPatternSet(command.patterns, ends, patterns, error) ||
        (!command.test.empty() && !ReadPatternSet(command.test, ends, test, error))) {
        return Fail(error);
    }
    // stat follows links, so a link to a folder will do.
    if (!command.documents.empty()) {
        struct stat s;
        if (stat(command.documents.c_str(), &s) != 0 || !S_ISDIR(s.st_mode)) {
            return Fail("--documents: '" + command.documents + "' is not a folder");
        }
    }
    AtomicFile table;
    table.StopWhen(signal_);
    // Opened before the training, so that a table that cannot be opened is reported at once and
    // not after the last run.
    if (!table.Open(command.output, &out_, AtomicFile::Mode::Replace, error)) return Fail(error);

    Trainer::Settings settings;
    settings.epochs = command.epochs;
    settings.hasGoal = command.hasGoal;
    settings.goal = command.goal;
    settings.shuffle = command.shuffle;
    settings.seed = command.seed;
    settings.patience = command.patience;
    settings.keepBest = command.keepBest;
    settings.precision = command.precision;
    settings.patternsName = Document::DisplayName(command.patterns);
    settings.testName = Document::DisplayName(command.test);
    settings.stop = signal_;
    // Null tells the runs that there is no test set.
    const PatternStore* testSet = command.test.empty() ? nullptr : &test.Patterns();
    // With more than one job this is called in a forked worker, where the references lead to that
    // process's own copy of the data. What it changes there is lost to this process, except the
    // result, which the pool sends back.
    const SweepPool::Work work = [&](std::size_t run, SweepRun::Result& result) {
        SweepRun::Run(module_, base, runs[run], patterns.Patterns(), testSet, settings, result);
    };
    const std::size_t jobs = command.jobs > 0 ? static_cast<std::size_t>(command.jobs) : Cores();
    std::vector<SweepRun::Result> results;
    // The pool fails for a signal as well as for a lost worker. Either way the table is dropped,
    // even if some runs had finished.
    if (!SweepPool::Run(runs.size(), jobs, work, signal_, results, error)) {
        table.Abandon();
        return Signalled() ? Interrupted("nothing written") : Fail(error);
    }

    // The table, then the networks.
    std::ostream& out = table.Stream();
    const int digits = command.precision;
    out << "run";
    // The header takes its columns from the axes and the rows take theirs from the run's values,
    // so both must keep the same order.
    for (const SweepPlan::Axis& a : command.axes) out << ',' << CsvField(a.name);
    out << ",status,stopped,epochs,final_error,final_test_error,best_test_error,best_epoch,seconds,failure";
    if (!command.documents.empty()) out << ",document";
    out << '\n';
    // The number of results, one past the last index, stands for no successful run so far.
    std::size_t best = results.size();
    for (std::size_t i = 0; i < results.size(); ++i) {
        const SweepRun::Result& r = results[i];
        // The strict comparison keeps the first of equals: scores 0.5, 0.2, 0.2 leave best at
        // index 1, which is run 2.
        if (r.ok && (best == results.size() || r.Score() < results[best].Score())) best = i;
        // A value that was not measured becomes an empty field, not a 0 that could be taken for a
        // perfect error; the row keeps its number of columns.
        auto real = [digits](bool has, double v) { return has ? NumberText::FormatReal(v, digits) : std::string(); };
        out << i + 1;
        for (const auto& v : runs[i]) out << ',' << CsvField(v.second);
        out << ',' << (r.ok ? "ok" : "failed") << ',' << r.stopped << ',' << r.epochs << ','
            << real(!r.errors.empty(), r.finalError) << ',' << real(r.tested, r.finalTestError) << ','
            << real(r.tested, r.bestTestError) << ',' << (r.tested ? std::to_string(r.bestEpoch) : "") << ','
            << NumberText::FormatReal(r.seconds, 6) << ',' << CsvField(r.failure);
        if (!command.documents.empty()) {
            // Files are numbered from 1 like the rows, so row 3 belongs to run-3.nnml. A failed
            // run has no file and an empty field.
            const std::string file = command.documents + "/run-" + std::to_string(i + 1) + ".nnml";
            out << ',' << (r.ok ? CsvField(file) : "");
            if (r.ok && !WriteDocument(r.document, file, error)) return Fail(error);
        }
        out << '\n';
    }
    if (!command.best.empty()) {
        // Returns before the commit, so a --best that cannot be met also leaves the table
        // uncommitted.
        if (best == results.size()) return Fail("no run succeeded: --best '" + command.best + "' is not written");
        if (!WriteDocument(results[best].document, command.best, error)) return Fail(error);
    }
    // Committed last: by then each network asked for has been written.
    if (!table.Commit(error)) return Fail(table.Failed() ? table.Error() : error);
    std::size_t failed = 0;
    for (const SweepRun::Result& r : results) failed += r.ok ? 0 : 1;
    // The pool starts no more processes than there are runs, so 8 jobs for 3 runs are reported as
    // 3.
    err_ << runs.size() << " runs on " << std::min(jobs, runs.size()) << (jobs == 1 ? " process" : " processes")
         << (failed ? ", " + std::to_string(failed) + " failed" : std::string());
    if (best != results.size()) err_ << "; the best is run " << best + 1;
    err_ << '\n' << std::flush;
    return kSuccess;
}

}  // namespace NorvelHost
