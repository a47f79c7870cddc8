#pragma once

#include <pybind11/pybind11.h>

namespace brantel::python {

// Each adds one function of the core to the extension module.
void bindPrice(pybind11::module_& module);
void bindSurface(pybind11::module_& module);
void bindImpliedVol(pybind11::module_& module);
void bindCalibrate(pybind11::module_& module);
void bindRisk(pybind11::module_& module);

}  // namespace brantel::python
