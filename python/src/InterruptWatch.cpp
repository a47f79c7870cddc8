#include "InterruptWatch.h"

#include <pybind11/pybind11.h>

namespace py = pybind11;

namespace brantel::python {

namespace {

constexpr std::chrono::milliseconds lookEvery{100};

bool onMainThread() {
  const py::module_ threading = py::module_::import("threading");
  return threading.attr("current_thread")().is(threading.attr("main_thread")());
}

}  // namespace

std::atomic<bool> InterruptWatch::stopEveryPricing{false};

InterruptWatch::InterruptWatch()
    : watching_(onMainThread()), caller_(std::this_thread::get_id()),
      nextLook_(std::chrono::steady_clock::now() + lookEvery) {}

bool InterruptWatch::operator()() {
  if (stopEveryPricing.load(std::memory_order_relaxed)) {
    return true;
  }
  // The pricing may ask from threads of its own; only the caller's thread has
  // the interpreter state the signal's exception belongs to.
  if (!watching_ || std::this_thread::get_id() != caller_) {
    return false;
  }
  const std::lock_guard<std::mutex> lock(mutex_);
  if (interrupted_) {
    return true;
  }
  const auto now = std::chrono::steady_clock::now();
  if (now < nextLook_) {
    return false;
  }
  nextLook_ = now + lookEvery;
  const py::gil_scoped_acquire locked;
  interrupted_ = PyErr_CheckSignals() != 0;
  return interrupted_;
}

}  // namespace brantel::python
