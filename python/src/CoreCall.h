#pragma once

#include <pybind11/pybind11.h>

#include <stdexcept>
#include <string>

namespace brantel::python {

// The text a cell shows for a failure, without the line break that ends it there.
std::string cellText(const char* what);

// Runs a call into the numerical core with the interpreter lock released, so
// that Python threads price in parallel. The core's failures, which are the
// cell's texts, become ValueError; std::bad_alloc becomes MemoryError through
// pybind11's own translation.
template <typename Call>
auto callCore(Call&& call) {
  try {
    pybind11::gil_scoped_release unlocked;
    return call();
  } catch (const std::runtime_error& failure) {
    throw pybind11::value_error(cellText(failure.what()));
  }
}

}  // namespace brantel::python
