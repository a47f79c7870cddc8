#pragma once

#include <pybind11/pybind11.h>

#include <stdexcept>
#include <string>

#include "InterruptWatch.h"
#include "request/FailureText.h"

namespace brantel::python {

// X_Brantel's text in a cell for a failure, without the line break that ends it there.
std::string cellText(const char* what);

// Runs a call into the numerical core with the interpreter lock released, so
// that Python threads price in parallel. The core's failures become
// ValueError with the text the cell shows: the newer functions' texts
// (request/FailureText.h), X_Brantel's whole with keepPlace; std::bad_alloc
// becomes MemoryError through pybind11's own translation.
template <typename Call>
auto callCore(Call&& call, bool keepPlace = false) {
  try {
    pybind11::gil_scoped_release unlocked;
    return call();
  } catch (const std::runtime_error& failure) {
    throw pybind11::value_error(keepPlace ? cellText(failure.what()) : Tarvik::failureText(failure.what()));
  }
}

// callCore for a call that asks watch between its steps: a Ctrl-C on the way
// ends as KeyboardInterrupt (the signal's exception, pending) rather than as
// the core's text.
template <typename Call>
auto watchedCall(InterruptWatch& watch, Call&& call) {
  try {
    auto result = callCore(call);
    if (watch.interrupted()) {
      throw pybind11::error_already_set();
    }
    return result;
  } catch (const pybind11::value_error&) {
    if (watch.interrupted()) {
      throw pybind11::error_already_set();
    }
    throw;
  }
}

}  // namespace brantel::python
