// The compiled half of the Python package norvel: a paradigm module and its
// networks, driven through host/core. The package's Python half gives these
// their object model.
#include <pybind11/functional.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <signal.h>

#include <csignal>
#include <algorithm>
#include <memory>

#include "Arrays.h"
#include "Bindings.h"
#include "ModuleChoice.h"
#include "Network.h"
#include "Training.h"
#include "norvel/IDX.h"

namespace py = pybind11;
using namespace NorvelPython;

namespace {

// Set by SIGINT while a run trains with the interpreter released: the
// trainer ends the epoch after the pattern it is learning. A signal handler
// can only reach a variable of static storage.
volatile std::sig_atomic_t interrupted = 0;

// Does no more than store the flag, since very little else is allowed inside a signal handler.
// Ending the run is left to the code that polls the flag through Flag().
extern "C" void OnInterrupt(int) { interrupted = 1; }

// Catches Ctrl-C for the length of a run, where Python's own handler is in
// place and this is the main thread (only that thread sees the signals);
// the handler before is put back afterwards.
class InterruptScope {
public:
    // Needs the GIL, because it imports and calls Python modules; Train therefore builds the scope
    // before it releases the interpreter. Each early return leaves active_ false, so Flag() gives
    // null and the destructor puts nothing back.
    InterruptScope() {
        const py::module_ threading = py::module_::import("threading");
        const py::module_ signalModule = py::module_::import("signal");
        if (!threading.attr("current_thread")().is(threading.attr("main_thread")())) return;
        // Compared by identity: if a program has set a SIGINT handler of its own, that handler
        // stays in charge and this scope does nothing.
        if (!signalModule.attr("getsignal")(signalModule.attr("SIGINT")).is(signalModule.attr("default_int_handler"))) {
            return;
        }
        // The braces zero the whole struct. With sa_flags at 0 the system calls sa_handler, not
        // the three-argument sa_sigaction.
        struct sigaction action {};
        action.sa_handler = OnInterrupt;
        sigemptyset(&action.sa_mask);
        // Cleared before the handler goes in. A Ctrl-C left over from an earlier run would
        // otherwise end this one at once, and clearing it afterwards could wipe out a signal that
        // had just arrived.
        interrupted = 0;
        active_ = sigaction(SIGINT, &action, &previous_) == 0;
    }
    // Touches no Python object, only the C signal table. previous_ is put back only if sigaction
    // filled it.
    ~InterruptScope() {
        if (active_) sigaction(SIGINT, &previous_, nullptr);
    }
    // A copy would put the old handler back twice, the first time while the other scope still
    // counts on its own.
    InterruptScope(const InterruptScope&) = delete;
    InterruptScope& operator=(const InterruptScope&) = delete;
    // Null means there is no flag to watch. Otherwise the pointer is to static storage, so it
    // stays valid even after the scope is gone.
    const volatile std::sig_atomic_t* Flag() const { return active_ ? &interrupted : nullptr; }

private:
    struct sigaction previous_ {};
    bool active_ = false;
};

// The reverse of FromPython for what get returns. Kind::None leaves the switch and becomes
// Python's None.
py::object ToPython(const Value& value) {
    switch (value.kind) {
        case Value::Kind::Integer: return py::int_(value.integer);
        case Value::Kind::Real: return py::float_(value.real);
        case Value::Kind::Boolean: return py::bool_(value.boolean);
        case Value::Kind::Text: return py::str(value.text);
        case Value::Kind::None: break;
    }
    return py::none();
}

// The order of the tests matters. Python's bool is a subclass of int, so True would be stored as
// the integer 1 if the int test came first.
Value FromPython(const py::handle& object) {
    Value value;
    if (py::isinstance<py::bool_>(object)) {
        value.kind = Value::Kind::Boolean;
        value.boolean = object.cast<bool>();
    } else if (py::isinstance<py::int_>(object)) {
        value.kind = Value::Kind::Integer;
        // A Python int has no upper bound; one that does not fit in 64 signed bits makes the cast
        // throw instead of wrapping round.
        value.integer = object.cast<std::int64_t>();
    } else if (py::isinstance<py::float_>(object)) {
        value.kind = Value::Kind::Real;
        value.real = object.cast<double>();
    } else if (py::isinstance<py::str>(object)) {
        value.kind = Value::Kind::Text;
        value.text = object.cast<std::string>();
    } else if (py::hasattr(object, "__float__")) {  // numpy scalars
        value.kind = Value::Kind::Real;
        // Takes a new reference, because the handle owns none, and lets Python do the conversion.
        // numpy.int64(3) is not a Python int, so it comes through here and is stored as the real
        // 3.0.
        value.real = py::float_(py::reinterpret_borrow<py::object>(object)).cast<double>();
    } else {
        // None ends up here as well, since it has no __float__; the message then names NoneType.
        Raise("a parameter takes a number or text, not " + std::string(py::str(py::type::of(object).attr("__name__"))));
    }
    return value;
}

// The keys vary with the result: classes, correct and accuracy are there only for a
// classification, and confusion only if it is not empty as well. Code that reads the dict has to
// look at "classification" first.
py::dict SummaryDict(const NorvelHost::Evaluation::Summary& s) {
    py::dict d;
    d["patterns"] = s.patterns;
    d["outputs"] = s.outputs;
    d["sum_squared_error"] = s.sumSquaredError;
    d["mean_squared_error"] = s.meanSquaredError;
    d["classification"] = s.classification;
    if (s.classification) {
        d["classes"] = s.classes;
        d["correct"] = s.correct;
        d["accuracy"] = s.accuracy;
        if (!s.confusion.empty()) d["confusion"] = s.confusion;
    }
    return d;
}

// Checks a pair of arrays against the network's widths and packs them into one store; train uses
// it for both of its sets, and test for its one. The two names appear in the messages, so that a
// caller can tell the training arrays from the test arrays.
NorvelHost::PatternStore PatternsOf(Network& network, const py::handle& x, const py::handle& y, const char* xName,
                                  const char* yName) {
    std::size_t inputs = 0, outputs = 0;
    // Comes first because the widths say how many columns each array must have.
    if (!network.Widths(inputs, outputs)) Raise(network.Error());
    std::size_t rows = 0, targetRows = 0;
    const double* in = Arrays::Matrix(x, xName, inputs, rows);
    // Without targets for a paradigm that learns without them.
    const double* out = y.is_none() ? nullptr : Arrays::Matrix(y, yName, outputs, targetRows);
    // Nothing has set targetRows in this case, so it takes the count of x and the comparison below
    // passes.
    if (out == nullptr) targetRows = rows;
    if (rows != targetRows) {
        Raise(std::string(xName) + " has " + std::to_string(rows) + " rows but " + yName + " " +
              std::to_string(targetRows));
    }
    // Two empty arrays agree in their rows and pass the check above, so the empty set is refused
    // here.
    if (rows == 0) Raise(std::string(xName) + " holds no patterns");
    NorvelHost::PatternStore patterns;
    std::string error;
    if (!MakePatterns(in, out, rows, inputs, outputs, patterns, error)) Raise(error);
    return patterns;
}

// Works in three stages: arguments become settings and pattern stores while the GIL is held, the
// run goes on without it, and the history becomes a dict once it is held again. The dict is also
// returned for a run that broke off part way, with the reason under "failure".
py::dict Train(Network& network, const py::object& x, const py::object& y, std::uint64_t epochs,
               const py::object& goal, bool shuffle, std::uint32_t seed, const py::object& testX,
               const py::object& testY, std::uint64_t patience, bool keepBest, const std::string& checkpoint,
               std::uint64_t checkpointEvery, int precision, const py::object& callback) {
    NorvelHost::Trainer::Settings settings;
    settings.epochs = epochs;
    // None is what means "no goal"; a goal of 0.0 is a real goal and is passed on.
    settings.hasGoal = !goal.is_none();
    if (settings.hasGoal) settings.goal = goal.cast<double>();
    settings.shuffle = shuffle;
    settings.seed = seed;
    settings.patience = patience;
    settings.keepBest = keepBest;
    settings.checkpoint = checkpoint;
    // An interval has no use without a path to write to, so it is forced to 0 when the path is
    // empty.
    settings.checkpointEvery = checkpoint.empty() ? 0 : checkpointEvery;
    settings.precision = precision;
    const bool hasTest = !testX.is_none();
    // Tested before any pattern is copied, so a wrong call fails before the costly work.
    if ((patience > 0 || keepBest) && !hasTest) Raise("patience and keep_best need a test set (test=(X, Y))");
    NorvelHost::PatternStore patterns = PatternsOf(network, x, y, "X", "Y");
    // Stays empty without a test set; hasTest goes to Training beside it and tells the two cases
    // apart.
    NorvelHost::PatternStore test;
    if (hasTest) test = PatternsOf(network, testX, testY, "the test X", "the test Y");
    // Both sizes are read now because the stores are moved into Training below and must not be
    // asked afterwards.
    const std::size_t patternCount = patterns.Size();
    const std::size_t testCount = test.Size();

    Training::Callback call;
    bool raised = false;
    if (!callback.is_none()) {
        // Runs in the middle of training, when the GIL is released, so it takes the GIL first; gil
        // is declared before the Python objects and so outlives them. The captures are references
        // to locals of Train, which outlast the run.
        call = [&callback, &raised](const NorvelHost::Trainer::EpochResult& e) {
            py::gil_scoped_acquire gil;
            try {
                py::dict info;
                info["epoch"] = e.epoch;
                info["error"] = e.error;
                // Both arms are wrapped in py::object because a conditional expression needs one
                // common type, and py::float_ and py::none are different types.
                info["test_error"] = e.tested ? py::object(py::float_(e.testError)) : py::object(py::none());
                info["best"] = e.best;
                const py::object answer = callback(info);
                // A callback that returns nothing answers None, which counts as true; otherwise
                // the truth of its answer decides. An exception counts as false.
                return answer.is_none() || answer.cast<bool>();
            } catch (py::error_already_set& error) {
                // Kept in the thread's error indicator until the run is over.
                error.restore();
                // Tells Train that an exception is waiting, since the exception itself is not
                // thrown through the trainer.
                raised = true;
                return false;
            }
        };
    }
    Training::History history;
    bool ok = false;
    std::string failure;
    {
        // The order of these declarations is the order of safety in reverse: scope needs the GIL
        // to be built, and release, declared last, is destroyed first. The GIL is thus back before
        // Training is torn down and the old signal handler returns.
        InterruptScope scope;
        // Has to be set before the settings are handed to Training on the next line.
        settings.stop = scope.Flag();
        Training training(network, std::move(patterns), std::move(test), hasTest, settings);
        py::gil_scoped_release release;
        ok = training.Run(call, history);
        // Copied out here because training, which holds the message, ends with this block.
        if (!ok) failure = training.Error();
    }
    // Comes before the check of ok, so that the caller sees the exception of the callback and not
    // a message about a run that ended early. The constructor picks the exception up from the
    // error indicator and needs the GIL, which is held again here.
    if (raised) throw py::error_already_set();
    // A run that could not start is an error; one that failed on the way
    // (a non-finite error) gives its history with the reason.
    if (!ok && history.stopped.empty()) Raise(failure);
    py::dict d;
    d["error"] = Arrays::Make(history.errors, 0, history.errors.size());
    d["test_error"] = hasTest ? py::object(Arrays::Make(history.testErrors, 0, history.testErrors.size()))
                              : py::object(py::none());
    d["epochs"] = history.epochs;
    d["patterns"] = patternCount;
    d["test_patterns"] = hasTest ? py::object(py::int_(testCount)) : py::object(py::none());
    d["stopped"] = history.stopped;
    d["best_epoch"] = history.bestEpoch;
    // A bestEpoch of 0 stands for no best epoch. The score and the document below are then None,
    // so that an unset value is not taken for a result.
    d["best_test_error"] = hasTest && history.bestEpoch != 0 ? py::object(py::float_(history.bestTestError))
                                                               : py::object(py::none());
    d["seconds"] = history.seconds;
    // The network loaded from it holds what the document holds but "TSE",
    // the last pattern's error, which a paradigm works out and does not load.
    d["best_document"] = keepBest && history.bestEpoch != 0 ? py::object(py::str(history.bestDocument))
                                                            : py::object(py::none());
    d["failure"] = ok ? py::object(py::none()) : py::object(py::str(failure));
    // Present only after an interruption, so a reader should test "stopped" or the key itself
    // first.
    if (history.stopped == "interrupted") d["patterns_done"] = history.patternsDone;
    return d;
}

}  // namespace

// The name _norvel must match the file name of the compiled extension, because Python derives the
// init function it looks for from that name.
PYBIND11_MODULE(_norvel, m) {
    m.doc() = "The compiled half of norvel: paradigm modules and their networks, through host/core.";

    // Handles Failure only. Any other exception leaves the lambda again, and pybind11 passes it to
    // its other translators.
    py::register_exception_translator([](std::exception_ptr p) {
        try {
            // Rethrowing a null exception_ptr is undefined, hence the test.
            if (p) std::rethrow_exception(p);
        } catch (const Failure& failure) {
            // Looked up when an error arises and not when this module loads, so loading it does
            // not depend on norvel._error having been imported.
            const py::object error = py::module_::import("norvel._error").attr("Error");
            const py::object instance = error.attr("from_message")(failure.message);
            // Takes references of its own, so the two locals may be released straight afterwards.
            PyErr_SetObject(error.ptr(), instance.ptr());
        }
    });

    m.attr("TYPE_GENERAL") = py::int_(static_cast<unsigned long>(Norvel::kTypeGeneral));
    m.attr("TYPE_LAYER") = py::int_(static_cast<unsigned long>(Norvel::kTypeLayer));
    m.attr("TYPE_TRACT") = py::int_(static_cast<unsigned long>(Norvel::kTypeTract));
    m.attr("TYPE_NODE") = py::int_(static_cast<unsigned long>(Norvel::kTypeNode));
    m.attr("TYPE_CONNECTION") = py::int_(static_cast<unsigned long>(Norvel::kTypeConnection));

    // The module of `paths` whose catalogue has the document's General
    // parameters, as norvel chooses; None where the text names none.
    m.def("choose_module", [](const std::string& text, const std::vector<std::string>& paths, const std::string& name) {
        std::vector<std::string> names;
        // Only the start of the text is searched. The minimum keeps the view inside a text shorter
        // than kHeadBytes.
        const std::size_t head = std::min(text.size(), NorvelHost::ModuleChoice::kHeadBytes);
        // A text whose head cannot be read and a text with no names both give None, not an error;
        // so does a survey that finds no candidate.
        if (!NorvelHost::ModuleChoice::GeneralNames(text.data(), head, names) || names.empty()) return py::object(py::none());
        const std::vector<NorvelHost::ModuleChoice::Candidate> candidates = NorvelHost::ModuleChoice::Survey(paths);
        if (candidates.empty()) return py::object(py::none());
        std::string chosen, error;
        // From here on there are names and candidates, so a choice that fails is an error with a
        // reason.
        if (!NorvelHost::ModuleChoice::Choose(candidates, names, name, chosen, error)) Raise(error);
        return py::object(py::str(chosen));
    });

    // Held by a shared pointer, so that create can pass the very object Python holds on to
    // Network::Create.
    py::class_<NorvelHost::ParadigmModule, SharedModule>(m, "Module")
        .def(py::init([](const std::string& path) {
            SharedModule module = std::make_shared<NorvelHost::ParadigmModule>();
            // Raising inside the init function means that Python never receives a Module whose
            // file did not open.
            if (!module->Open(path)) Raise(module->Error());
            return module;
        }))
        .def_property_readonly("path", &NorvelHost::ParadigmModule::Path)
        .def_property_readonly("description", &NorvelHost::ParadigmModule::Description)
        .def("create", [](const SharedModule& module) {
            // The message comes back through a separate string, because without a network there is
            // no Error() to ask.
            std::string error;
            std::unique_ptr<Network> network = Network::Create(module, error);
            if (!network) Raise(error);
            // Python becomes the owner of the network.
            return network;
        });

    // Kept in a variable because BindPictures adds further methods to the same class below.
    py::class_<Network> network(m, "Network");
    network
        .def_property_readonly("module", &Network::Module)
        .def("paradigm_name", [](Network& n) { return n.Paradigm().GetParadigmName(); })
        .def("build",
             [](Network& n, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& layers,
                const std::vector<std::pair<std::uint32_t, std::uint32_t>>& tracts, const py::object& seed,
                const py::object& initWts) {
                 std::vector<Network::LayerShape> shapes;
                 for (const auto& l : layers) shapes.push_back({l.first, l.second});
                 std::vector<Network::TractPair> pairs;
                 for (const auto& t : tracts) pairs.push_back({t.first, t.second});
                 // Seed and initial weight each travel as a flag and a value. With None the flag
                 // is false and the 0 is only a filler, so a seed of 0 given by the caller still
                 // counts as a seed.
                 if (!n.Build(shapes, pairs, !seed.is_none(), seed.is_none() ? 0 : seed.cast<std::uint32_t>(),
                              !initWts.is_none(), initWts.is_none() ? 0.0 : initWts.cast<double>())) {
                     Raise(n.Error());
                 }
             })
        .def("load",
             [](Network& n, const std::string& text, const std::string& name, bool lenient) {
                 if (!n.Load(text, name, lenient)) Raise(n.Error());
             })
        .def("save",
             [](Network& n, int precision) {
                 std::string text;
                 if (!n.Save(precision, text)) Raise(n.Error());
                 return text;
             })
        .def("copy",
             [](Network& n) {
                 std::unique_ptr<Network> copy = n.Copy();
                 // There is no copy to ask for the reason, so it is taken from the network that
                 // was to be copied.
                 if (!copy) Raise(n.Error());
                 return copy;
             })
        .def("parameter_names", &Network::ParameterNames)
        .def("method_names", &Network::MethodNames)
        .def("get",
             [](Network& n, const std::string& name) {
                 Value value;
                 if (!n.GetGeneral(name, value)) Raise(n.Error());
                 return ToPython(value);
             })
        .def("set",
             [](Network& n, const std::string& name, const py::object& value) {
                 // FromPython runs first, so a value of the wrong type raises before the network
                 // is touched.
                 if (!n.SetGeneral(name, FromPython(value))) Raise(n.Error());
             })
        .def("execute",
             [](Network& n, const std::string& method, std::uint32_t type, std::uint32_t a, std::uint32_t b) {
                 Norvel::IDX object;
                 // Execute runs only if Object has found its target; after either failure the
                 // reason is read from the network.
                 if (!n.Object(type, a, b, object) || !n.Execute(method, object)) Raise(n.Error());
             })
        .def("layers",
             [](Network& n) {
                 py::list list;
                 for (const Network::LayerInfo& l : n.Layers()) list.append(py::make_tuple(l.slot, l.name, l.width, l.height));
                 return list;
             })
        .def("tracts",
             [](Network& n) {
                 py::list list;
                 for (const Network::TractPair& t : n.Tracts()) list.append(py::make_tuple(t.from, t.to));
                 return list;
             })
        .def("node_values",
             [](Network& n, std::uint32_t slot, const std::string& name) {
                 std::vector<double> values;
                 if (!n.GetNodeValues(slot, name, values)) Raise(n.Error());
                 return Arrays::Make(values, 0, values.size());
             })
        .def("set_node_values",
             [](Network& n, std::uint32_t slot, const std::string& name, const py::object& values) {
                 // Read for its length alone: the new values must match the count the network has
                 // now, and a wrong slot or name is already reported by this read.
                 std::vector<double> current;
                 if (!n.GetNodeValues(slot, name, current)) Raise(n.Error());
                 if (!n.SetNodeValues(slot, name, Arrays::Exact(values, "the values", 0, current.size()))) {
                     Raise(n.Error());
                 }
             })
        .def("weights",
             [](Network& n, std::uint32_t to, std::uint32_t from) {
                 std::size_t rows = 0, columns = 0;
                 std::vector<double> values;
                 if (!n.GetWeights(to, from, rows, columns, values)) Raise(n.Error());
                 return Arrays::Make(values, rows, columns);
             })
        .def("set_weights",
             [](Network& n, std::uint32_t to, std::uint32_t from, const py::object& values) {
                 // As in set_node_values, the present weights supply the shape that the new ones
                 // must have; their values are not used.
                 std::size_t rows = 0, columns = 0;
                 std::vector<double> current;
                 if (!n.GetWeights(to, from, rows, columns, current)) Raise(n.Error());
                 if (!n.SetWeights(to, from, rows, columns, Arrays::Exact(values, "the weights", rows, columns))) {
                     Raise(n.Error());
                 }
             })
        .def("widths",
             [](Network& n) {
                 std::size_t inputs = 0, outputs = 0;
                 if (!n.Widths(inputs, outputs)) Raise(n.Error());
                 return py::make_tuple(inputs, outputs);
             })
        .def("run",
             [](Network& n, const py::object& x) {
                 std::size_t inputs = 0, outputs = 0, rows = 0;
                 if (!n.Widths(inputs, outputs)) Raise(n.Error());
                 // Reads the Python array, so it has to happen before the GIL is released.
                 const double* data = Arrays::Matrix(x, "X", inputs, rows);
                 std::vector<double> values;
                 bool ok = false;
                 {
                     py::gil_scoped_release release;
                     // Works on plain C++ data only, which lets other Python threads run
                     // meanwhile. The outcome is kept in ok and raised after the block, when the
                     // GIL is held again.
                     ok = n.Run(data, rows, values);
                 }
                 if (!ok) Raise(n.Error());
                 // The flat values take their shape here: four patterns through a network with two
                 // outputs give a 4 by 2 array.
                 return Arrays::Make(values, rows, outputs);
             })
        .def("test",
             [](Network& n, const py::object& x, const py::object& y) {
                 const NorvelHost::PatternStore patterns = PatternsOf(n, x, y, "X", "Y");
                 NorvelHost::Evaluation::Summary summary;
                 bool ok = false;
                 {
                     py::gil_scoped_release release;
                     ok = n.Test(patterns, summary);
                 }
                 if (!ok) Raise(n.Error());
                 return SummaryDict(summary);
             })
        .def("train", &Train, py::arg("x"), py::arg("y"), py::arg("epochs"), py::arg("goal"), py::arg("shuffle"),
             py::arg("seed"), py::arg("test_x"), py::arg("test_y"), py::arg("patience"), py::arg("keep_best"),
             py::arg("checkpoint"), py::arg("checkpoint_every"), py::arg("precision"), py::arg("callback"));

    // Must follow the definitions above, since it extends the Network class object made there; the
    // other two add to the module alone.
    BindPictures(m, network);
    BindSweeps(m);
    BindPrepare(m);
}
