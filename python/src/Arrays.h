#ifndef NORVEL_PYTHON_ARRAYS_H
#define NORVEL_PYTHON_ARRAYS_H

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace NorvelPython {

// A failure of the library, raised in Python as norvel.Error with the file
// and line that the message names.
struct Failure {
    std::string message;
};

[[noreturn]] inline void Raise(const std::string& message) { throw Failure{message}; }

namespace py = pybind11;

// Numpy arrays are taken as they are, never converted: a float64 array in C
// order, of the shape the network needs. Anything else is refused with what
// would fit, so that a silent copy per call (or per pattern) cannot creep in.
class Arrays {
public:
    using Doubles = py::array_t<double, py::array::c_style>;

    // A 2-D array of `width` columns; its data and row count.
    static const double* Matrix(const py::handle& object, const char* what, std::size_t width, std::size_t& rows) {
        const py::array array = Check(object, what);
        if (array.ndim() != 2 || static_cast<std::size_t>(array.shape(1)) != width) {
            Raise(std::string(what) + " must be 2-D with " + std::to_string(width) + " columns (one row per pattern), not of shape " +
                  Shape(array));
        }
        rows = static_cast<std::size_t>(array.shape(0));
        return static_cast<const double*>(array.data());
    }

    // An array of exactly `rows` x `columns` (1-D of `columns` when rows is 0).
    static std::vector<double> Exact(const py::handle& object, const char* what, std::size_t rows,
                                     std::size_t columns) {
        const py::array array = Check(object, what);
        const bool fits = rows == 0 ? array.ndim() == 1 && static_cast<std::size_t>(array.shape(0)) == columns
                                    : array.ndim() == 2 && static_cast<std::size_t>(array.shape(0)) == rows &&
                                          static_cast<std::size_t>(array.shape(1)) == columns;
        if (!fits) {
            const std::string want = rows == 0 ? "(" + std::to_string(columns) + ",)"
                                               : "(" + std::to_string(rows) + ", " + std::to_string(columns) + ")";
            Raise(std::string(what) + " must be of shape " + want + ", not " + Shape(array));
        }
        const double* data = static_cast<const double*>(array.data());
        return std::vector<double>(data, data + array.size());
    }

    // A new array holding `values` as `rows` x `columns` (1-D when rows is 0).
    static Doubles Make(const std::vector<double>& values, std::size_t rows, std::size_t columns) {
        Doubles array = rows == 0 ? Doubles({static_cast<py::ssize_t>(columns)})
                                  : Doubles({static_cast<py::ssize_t>(rows), static_cast<py::ssize_t>(columns)});
        if (!values.empty()) std::copy(values.begin(), values.end(), array.mutable_data());
        return array;
    }

private:
    static py::array Check(const py::handle& object, const char* what) {
        if (!py::isinstance<py::array>(object)) {
            Raise(std::string(what) + " must be a numpy array (numpy.ascontiguousarray(x, dtype=numpy.float64)), not " +
                  std::string(py::str(py::type::of(object).attr("__name__"))));
        }
        py::array array = py::reinterpret_borrow<py::array>(object);
        // float64 in the machine's own byte order (a dtype read back from a
        // pickle is an equal one, not the same object).
        const py::dtype type = array.dtype();
        const char order = ByteOrder(type);
        if (type.kind() != 'f' || type.itemsize() != 8 || (order != '=' && order != '|' && order != NativeOrder())) {
            Raise(std::string(what) + " must hold float64 values, not " + std::string(py::str(array.dtype())) +
                  " (convert once with x.astype(numpy.float64))");
        }
        if ((array.flags() & py::array::c_style) == 0) {
            Raise(std::string(what) + " must be C-contiguous (numpy.ascontiguousarray(x))");
        }
        return array;
    }

    static char ByteOrder(const py::dtype& type) { return py::str(type.attr("byteorder")).cast<std::string>()[0]; }
    static char NativeOrder() {
        const std::uint16_t one = 1;
        return *reinterpret_cast<const unsigned char*>(&one) == 1 ? '<' : '>';
    }

    static std::string Shape(const py::array& array) {
        std::string text = "(";
        for (py::ssize_t i = 0; i < array.ndim(); ++i) {
            text += (i == 0 ? "" : ", ") + std::to_string(array.shape(i));
        }
        return text + (array.ndim() == 1 ? ",)" : ")");
    }
};

}  // namespace NorvelPython

#endif
