/*
 * Draws networks, their maps and weights, and training curves for Python. Each picture takes two
 * steps: a plain description is gathered, by PictureSource from the network's paradigm or from
 * Python lists, and a Draw function turns it into the result that is returned. Pictures of a
 * network become methods of the class that BindPictures is handed, while the curve is a function
 * of the module because it needs only recorded errors. The GIL stays held throughout.
 */
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include "Arrays.h"
#include "Bindings.h"
#include "CurvePicture.h"
#include "MapPicture.h"
#include "MapTally.h"
#include "NetworkPicture.h"
#include "PictureSource.h"
#include "RegionsPicture.h"
#include "WeightsPicture.h"

namespace NorvelPython {

namespace py = pybind11;

namespace {

// Accepts whatever Python can iterate over, and None as an empty list. An int or a numpy scalar
// passes the __float__ test; text does not and is refused with the name of the list.
std::vector<double> Sequence(const py::handle& values, const char* what) {
    std::vector<double> list;
    if (values.is_none()) return list;
    for (const py::handle v : values) {
        if (!py::hasattr(v, "__float__")) Raise(std::string(what) + " holds a value that is not a number");
        list.push_back(py::float_(py::reinterpret_borrow<py::object>(v)).cast<double>());
    }
    return list;
}

// Samples a network with exactly two inputs over a plane and draws the result, with the given
// points and their targets on it.
std::string Regions(Network& n, const py::object& x, const py::object& y, std::size_t resolution,
                    const std::string& title) {
    std::size_t inputs = 0, outputs = 0, rows = 0, targetRows = 0;
    if (!n.Widths(inputs, outputs)) Raise(n.Error());
    if (inputs != 2) Raise("the regions picture needs two inputs, but the input layer has " + std::to_string(inputs));
    const double* in = Arrays::Matrix(x, "X", 2, rows);
    // Without y the pointer is null, the row check is skipped and every point keeps an empty
    // target list.
    const double* out = y.is_none() ? nullptr : Arrays::Matrix(y, "Y", outputs, targetRows);
    if (out != nullptr && targetRows != rows) Raise("X and Y differ in their rows");
    std::vector<std::vector<double>> points(rows), targets(rows);
    for (std::size_t i = 0; i < rows; ++i) {
        // The array lies row after row, two values to a row, so point 3 is read from positions 6
        // and 7.
        points[i].assign(in + 2 * i, in + 2 * i + 2);
        // The same layout with the output width as the step: with three outputs, row 2 covers
        // positions 6 to 8.
        if (out != nullptr) targets[i].assign(out + outputs * i, out + outputs * (i + 1));
    }
    NorvelHost::PictureSource source(n.Paradigm());
    NorvelPictures::RegionMap map;
    if (!source.Regions(points, targets, resolution, map)) Raise(source.Error());
    NorvelPictures::RegionsPicture::Options options;
    // An empty title leaves the default of the options in place.
    if (!title.empty()) options.title = title;
    return NorvelPictures::RegionsPicture::Draw(map, options);
}

// A map's U-matrix; with patterns, each unit's hits and (with labels, one
// column or one-hot) its majority label, as norvel plot map draws them.
std::string Map(Network& n, const py::object& x, const py::object& labels, const std::string& name,
                const std::string& title) {
    // The map is described first and drawn last; the tally in between only adds to it. Labels are
    // looked at only when x is given too, since a label belongs to a pattern.
    NorvelHost::PictureSource source(n.Paradigm());
    NorvelPictures::UnitMap map;
    if (!source.Map(map)) Raise(source.Error());
    if (!x.is_none()) {
        std::size_t inputs = 0, outputs = 0, rows = 0, labelRows = 0;
        if (!n.Widths(inputs, outputs)) Raise(n.Error());
        const double* in = Arrays::Matrix(x, "X", inputs, rows);
        std::size_t columns = 0;
        const double* label = nullptr;
        if (!labels.is_none()) {
            const py::array array = py::reinterpret_borrow<py::array>(labels);
            // The type is tested before ndim() is read, because the borrow above checks nothing
            // and labels might not be an array at all.
            columns = py::isinstance<py::array>(labels) && array.ndim() == 2 ? static_cast<std::size_t>(array.shape(1)) : 0;
            label = Arrays::Matrix(labels, "the labels", columns, labelRows);
            if (labelRows != rows) Raise("X and the labels differ in their rows");
        }
        NorvelHost::NetworkDriver driver(n.Paradigm());
        NorvelHost::NetworkDriver::Ends ends;
        if (!driver.FindEnds(ends)) Raise(driver.Error());
        // One place per output node, so the index of a winner in out is also its place in the
        // tally.
        NorvelHost::MapTally tally(ends.outputNodes.size());
        std::vector<double> row(inputs), out;
        for (std::size_t i = 0; i < rows; ++i) {
            row.assign(in + i * inputs, in + (i + 1) * inputs);
            // The three steps depend on each other in this order, and the first that fails stops
            // the rest, so driver.Error() belongs to that step.
            if (!driver.PresentPattern(ends, row, nullptr) || !driver.Upsweep() || !driver.ReadOutputs(ends, out)) {
                // Rows count from 1 in messages: the first pattern, i = 0, is "row 1".
                Raise("row " + std::to_string(i + 1) + ": " + driver.Error());
            }
            const std::size_t winner = NorvelHost::MapTally::Winner(out.data(), out.size());
            // The labels of pattern i start at i * columns. With three one-hot columns, those of i
            // = 2 start at position 6, and Label reduces them to one value.
            double value = 0.0;
            if (label == nullptr) {
                tally.Add(winner);
            } else if (NorvelHost::MapTally::Label(label + i * columns, columns, value)) {
                tally.Add(winner, value);
            } else {
                Raise("row " + std::to_string(i + 1) + " of the labels names no label (one value, or several one-hot)");
            }
        }
        // Only after the last pattern, because the majority at a unit is not settled until all its
        // hits are counted.
        tally.Fill(map, name);
    }
    NorvelPictures::MapPicture::Options options;
    options.title = title;
    return NorvelPictures::MapPicture::Draw(map, options);
}

}  // namespace

// The class comes by reference so that these methods join those that NorvelModule.cpp has already
// defined on it.
void BindPictures(py::module_& module, py::class_<Network>& network) {
    network
        .def("picture_net",
             [](Network& n, const std::string& title, bool bias) {
                 NorvelHost::PictureSource source(n.Paradigm());
                 NorvelPictures::NetworkDescription description;
                 if (!source.Describe(description, NorvelPictures::NetworkPicture::kConnectionsUpTo)) {
                     Raise(source.Error());
                 }
                 NorvelPictures::NetworkPicture::Options options;
                 if (!title.empty()) options.title = title;
                 options.fill = bias ? NorvelPictures::NetworkPicture::Fill::Bias
                                     : NorvelPictures::NetworkPicture::Fill::Activation;
                 return NorvelPictures::NetworkPicture::Draw(description, options);
             })
        .def("picture_weights",
             [](Network& n, std::uint32_t to, std::uint32_t from, bool fields, const std::string& title) {
                 NorvelHost::PictureSource source(n.Paradigm());
                 NorvelPictures::WeightMatrix matrix;
                 if (!source.Weights(to, from, matrix)) Raise(source.Error());
                 // Checked before drawing, since a field is shown as a grid: a from-layer of 4x4
                 // will do, one of 4x1 is refused with its size in the message.
                 if (fields && !NorvelPictures::WeightsPicture::HasFields(matrix)) {
                     Raise("fields: the from-layer " + matrix.fromName + " of " + matrix.name + " is " +
                           std::to_string(matrix.fromWidth) + "x" + std::to_string(matrix.fromHeight) +
                           ", not a grid (both sides above 1)");
                 }
                 NorvelPictures::WeightsPicture::Options options;
                 options.title = title;
                 options.fields = fields;
                 return NorvelPictures::WeightsPicture::Draw(matrix, options);
             })
        .def("picture_regions", &Regions)
        .def("picture_map", &Map);

    // runs: a list of dicts with "name", "error" and optionally "test_error".
    module.def("picture_curve", [](const py::list& runs, bool logScale, const py::object& goal, const std::string& title) {
        std::vector<NorvelPictures::CurvePicture::Series> series;
        for (const py::handle run : runs) {
            // The borrow does not check the type, so each item has to be a dict. One returned by
            // train fits as it is: keys that may be missing or None are tested before use.
            const py::dict d = py::reinterpret_borrow<py::dict>(run);
            NorvelPictures::CurvePicture::Series s;
            s.name = d.contains("name") ? py::str(d["name"]).cast<std::string>() : "run";
            // The only key that must be there; without it the lookup raises a KeyError.
            s.errors = Sequence(d["error"], "error");
            // Epochs are numbered from 1, so three errors are plotted at 1, 2 and 3.
            for (std::size_t i = 0; i < s.errors.size(); ++i) s.epochs.push_back(static_cast<double>(i + 1));
            // The sets' sizes, by which the picture shows means per pattern.
            if (d.contains("patterns") && !d["patterns"].is_none()) s.patterns = d["patterns"].cast<std::size_t>();
            if (d.contains("test_patterns") && !d["test_patterns"].is_none()) {
                s.testPatterns = d["test_patterns"].cast<std::size_t>();
            }
            if (d.contains("test_error") && !d["test_error"].is_none()) {
                s.testErrors = Sequence(d["test_error"], "test_error");
                for (std::size_t i = 0; i < s.testErrors.size(); ++i) s.testEpochs.push_back(static_cast<double>(i + 1));
            }
            series.push_back(std::move(s));
        }
        NorvelPictures::CurvePicture::Options options;
        options.logScale = logScale;
        // As in Train, None means no goal, and 0.0 is a goal like any other.
        options.hasGoal = !goal.is_none();
        if (options.hasGoal) options.goal = goal.cast<double>();
        options.title = title;
        return NorvelPictures::CurvePicture::Draw(series, options);
    });
}

}  // namespace NorvelPython
