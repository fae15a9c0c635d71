/*
 * Gives Python two sweep functions: one expands named axes into a list of runs, the other trains a
 * single run and returns its outcome as a dict. A run first loads the base network, so that the
 * arrays can be checked against its widths and gathered into pattern sets; training then works on
 * C++ values alone, without the interpreter lock. Bad arguments raise before training starts,
 * while a run that fails in training comes back as a dict with "ok" false and the reason in
 * "failure".
 */
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <memory>

#include "Arrays.h"
#include "Bindings.h"
#include "SweepPlan.h"
#include "SweepRun.h"
#include "Training.h"

namespace NorvelPython {

namespace py = pybind11;

namespace {

using Axes = std::vector<std::pair<std::string, std::vector<std::string>>>;

// Axes keep the caller's order, and a name given twice stays two axes.
std::vector<NorvelHost::SweepPlan::Axis> AxesOf(const Axes& given) {
    std::vector<NorvelHost::SweepPlan::Axis> axes;
    for (const auto& a : given) axes.push_back({a.first, a.second});
    return axes;
}

// `start` must already be loaded, since its widths decide what shape the arrays need. `what` only
// labels the messages.
NorvelHost::PatternStore Patterns(Network& start, const py::object& x, const py::object& y, const char* what) {
    std::size_t inputs = 0, outputs = 0, rows = 0, targetRows = 0;
    if (!start.Widths(inputs, outputs)) Raise(start.Error());
    const double* in = Arrays::Matrix(x, what, inputs, rows);
    // Targets of None become a null pointer, which MakePatterns turns into a set with target width
    // 0.
    const double* out = y.is_none() ? nullptr : Arrays::Matrix(y, what, outputs, targetRows);
    // MakePatterns takes one row count for both arrays: with 10 input rows and 8 target rows it
    // would read two rows past the end of the targets.
    if (out != nullptr && targetRows != rows) Raise(std::string(what) + ": the inputs and targets differ in their rows");
    NorvelHost::PatternStore set;
    std::string error;
    if (!MakePatterns(in, out, rows, inputs, outputs, set, error)) Raise(error);
    return set;
}

}  // namespace

void BindSweeps(py::module_& m) {
    m.def("sweep_plan", [](const Axes& axes, std::size_t sample, std::uint32_t seed) {
        std::vector<NorvelHost::SweepPlan::Run> runs;
        std::string error;
        // A sample of 0 asks for the whole grid, and the seed then has no effect.
        const bool ok = sample == 0 ? NorvelHost::SweepPlan::Grid(AxesOf(axes), runs, error)
                                    : NorvelHost::SweepPlan::Sample(AxesOf(axes), sample, seed, runs, error);
        if (!ok) Raise(error);
        return runs;
    });

    // One run of a sweep (SweepRun), in this process: what a worker does.
    m.def("sweep_run",
          [](const SharedModule& module, const std::string& base, const NorvelHost::SweepPlan::Run& values,
             const py::object& x, const py::object& y, const py::object& testX, const py::object& testY,
             std::uint64_t epochs, const py::object& goal, bool shuffle, std::uint32_t seed, std::uint64_t patience,
             bool keepBest, int precision) {
              // The patterns are checked against the sweep's network; a run
              // whose hidden layers differ keeps the same ends.
              std::string error;
              std::unique_ptr<Network> start = Network::Create(module, error);
              if (!start) Raise(error);
              // Must come before Patterns, which reads the widths of the loaded network. This
              // instance serves only the checks: the run below is given the module and `base`
              // instead.
              if (!start->Load(base, "the sweep's network", true)) Raise(start->Error());
              const NorvelHost::PatternStore patterns = Patterns(*start, x, y, "X");
              // test_x alone decides whether there is a test set; test_y is ignored when test_x is
              // None.
              const bool hasTest = !testX.is_none();
              NorvelHost::PatternStore test;
              if (hasTest) test = Patterns(*start, testX, testY, "the test set");
              NorvelHost::Trainer::Settings settings;
              settings.epochs = epochs;
              settings.hasGoal = !goal.is_none();
              // A goal of None is never cast; the field keeps its default and hasGoal stays false.
              if (settings.hasGoal) settings.goal = goal.cast<double>();
              settings.shuffle = shuffle;
              settings.seed = seed;
              settings.patience = patience;
              settings.keepBest = keepBest;
              settings.precision = precision;
              settings.patternsName = "row";
              settings.testName = "test row";
              NorvelHost::SweepRun::Result r;
              {
                  // Everything taken from Python is in C++ objects by now, so other Python threads
                  // can run during training. The block must close before the dict is built,
                  // because making Python objects needs the lock again.
                  py::gil_scoped_release release;
                  NorvelHost::SweepRun::Run(*module, base, values, patterns, hasTest ? &test : nullptr, settings, r);
              }
              py::dict d;
              d["ok"] = r.ok;
              d["failure"] = r.ok ? py::object(py::none()) : py::object(py::str(r.failure));
              d["stopped"] = r.stopped;
              d["epochs"] = r.epochs;
              // Depends on recorded epochs, not on r.ok, so a run that failed after some epochs
              // still reports its last error.
              d["final_error"] = r.errors.empty() ? py::object(py::none()) : py::object(py::float_(r.finalError));
              d["final_test_error"] = r.tested ? py::object(py::float_(r.finalTestError)) : py::object(py::none());
              d["best_test_error"] = r.tested ? py::object(py::float_(r.bestTestError)) : py::object(py::none());
              d["best_epoch"] = r.tested ? py::object(py::int_(r.bestEpoch)) : py::object(py::none());
              d["seconds"] = r.seconds;
              d["document"] = r.ok ? py::object(py::str(r.document)) : py::object(py::none());
              d["error"] = Arrays::Make(r.errors, 0, r.errors.size());
              // Depends on hasTest where the three test figures above depend on r.tested: a test
              // set that was never measured gives None for those but still an array here.
              d["test_error"] = hasTest ? py::object(Arrays::Make(r.testErrors, 0, r.testErrors.size()))
                                        : py::object(py::none());
              d["score"] = r.Score();
              return d;
          },
          py::arg("module"), py::arg("base"), py::arg("values"), py::arg("x"), py::arg("y"), py::arg("test_x"),
          py::arg("test_y"), py::arg("epochs"), py::arg("goal"), py::arg("shuffle"), py::arg("seed"),
          py::arg("patience"), py::arg("keep_best"), py::arg("precision"));
}

}  // namespace NorvelPython
