#ifndef NORVEL_PYTHON_BINDINGS_H
#define NORVEL_PYTHON_BINDINGS_H

#include <pybind11/pybind11.h>

#include "Network.h"

namespace NorvelPython {

// The pictures: a network's as methods of Network, the curve of runs as a
// function of the module; each gives SVG text.
void BindPictures(pybind11::module_& module, pybind11::class_<Network>& network);
// One run of a sweep and the plan of runs (host/core's SweepRun, SweepPlan).
void BindSweeps(pybind11::module_& module);
// CSV files into arrays (host/core's Preparer).
void BindPrepare(pybind11::module_& module);

}  // namespace NorvelPython

#endif
