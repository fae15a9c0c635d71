/*
 * Turns a CSV file into numpy arrays ready for training. The arguments are checked and copied into
 * plain options, the preparer reads the file with the GIL released, and Split then shapes each
 * resulting pattern set into an array of inputs and one of targets. The dict returned also carries
 * the preparation as JSON and the counts and notes of the run.
 */
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <fstream>

#include "Arrays.h"
#include "Bindings.h"
#include "Document.h"
#include "Preparer.h"

namespace NorvelPython {

namespace py = pybind11;

namespace {

// A pattern set's inputs and targets as two arrays, a row per pattern.
py::tuple Split(const NorvelHost::PatternStore& set) {
    // Gathered flat, row after row, and shaped at the end: four patterns with three inputs give
    // twelve values and a 4 by 3 array.
    std::vector<double> inputs, targets;
    inputs.reserve(set.Size() * set.InputWidth());
    targets.reserve(set.Size() * set.TargetWidth());
    for (std::size_t i = 0; i < set.Size(); ++i) {
        const NorvelHost::Values in = set.Inputs(i), out = set.Targets(i);
        inputs.insert(inputs.end(), in.begin(), in.end());
        targets.insert(targets.end(), out.begin(), out.end());
    }
    return py::make_tuple(Arrays::Make(inputs, set.Size(), set.InputWidth()),
                          Arrays::Make(targets, set.Size(), set.TargetWidth()));
}

}  // namespace

void BindPrepare(py::module_& m) {
    // A CSV file into training (and test) arrays, as `norvel prepare` makes them.
    m.def("prepare",
          [](const std::string& path, const std::string& target, const std::vector<std::string>& inputs,
             const std::vector<std::string>& categorical, const std::string& scale, double split,
             const py::object& seed, bool dropMissing) {
              NorvelHost::Preparer::Options options;
              options.target = target;
              options.inputs = inputs;
              options.categorical = categorical;
              // The names are matched exactly, so "MinMax" is refused like any unknown word.
              if (scale == "minmax") {
                  options.scale = NorvelHost::Preparation::Scale::MinMax;
              } else if (scale == "standard") {
                  options.scale = NorvelHost::Preparation::Scale::Standard;
              } else if (scale == "none") {
                  options.scale = NorvelHost::Preparation::Scale::None;
              } else {
                  Raise("scale is minmax, standard or none, not '" + scale + "'");
              }
              // 0 means no test set and is allowed; 1 would leave nothing to train on and is
              // refused. Written as a negated range, the test refuses NaN as well, for which every
              // comparison is false.
              if (split != 0.0 && !(split > 0.0 && split < 1.0)) Raise("split is a share between 0 and 1");
              options.split = split;
              // The flag keeps a seed of 0 apart from no seed.
              options.hasSeed = !seed.is_none();
              if (options.hasSeed) options.seed = seed.cast<std::uint32_t>();
              options.dropMissing = dropMissing;
              std::ifstream in;
              std::string error;
              if (!NorvelHost::Document::Open(path, in, error)) Raise(error);
              NorvelHost::Preparer::Result result;
              bool ok = false;
              {
                  py::gil_scoped_release release;
                  // Uses C++ objects only, as it must without the GIL. A failure is kept in error
                  // and raised after the block.
                  ok = NorvelHost::Preparer::Prepare(in, path, options, result, error);
              }
              if (!ok) Raise(error);
              py::dict d;
              const py::tuple train = Split(result.train);
              d["X"] = train[0];
              d["Y"] = train[1];
              // test_X and test_Y exist only if a split was asked for, so a reader must not expect
              // them otherwise.
              if (split != 0.0) {
                  const py::tuple test = Split(result.test);
                  d["test_X"] = test[0];
                  d["test_Y"] = test[1];
              }
              d["classes"] = result.preparation.target.classes;
              d["preparation"] = result.preparation.ToJson();
              d["rows"] = result.rows;
              d["dropped"] = result.dropped;
              d["notes"] = result.notes;
              // Taken from the preparation and not from the argument, which may have been None.
              d["seed"] = result.preparation.seed;
              return d;
          },
          py::arg("path"), py::arg("target"), py::arg("inputs"), py::arg("categorical"), py::arg("scale"),
          py::arg("split"), py::arg("seed"), py::arg("drop_missing"));
}

}  // namespace NorvelPython
