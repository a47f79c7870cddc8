// The extension module brantel._brantel. The package's Python layer checks and
// documents the arguments; these functions take them ready-made.
#include "Bindings.h"

PYBIND11_MODULE(_brantel, module) {
  module.doc() = "The numerical core of brantel; use the functions of the package brantel.";
  brantel::python::bindPrice(module);
  brantel::python::bindSurface(module);
  brantel::python::bindImpliedVol(module);
  brantel::python::bindCalibrate(module);
  brantel::python::bindRisk(module);
}
