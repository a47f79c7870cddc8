#pragma once

#include <pybind11/pybind11.h>

namespace brantel::python {

// price_many: X_BrantelPrice over arrays on a pool of threads.
void bindPriceMany(pybind11::module_& module);

}  // namespace brantel::python
