// X_BrantelImpliedVol's inversion over arrays: one volatility per element.
#include <pybind11/numpy.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

#include "Bindings.h"
#include "CoreCall.h"
#include "request/ImpliedVolRequest.h"

namespace py = pybind11;

namespace brantel::python {

namespace {

using Numbers = py::array_t<double, py::array::c_style | py::array::forcecast>;

// (volatilities, index of the first element without one or -1, its text). The
// arrays have one size (the Python layer broadcasts them); with stopAtFailure
// the loop ends at the first failure. The lock is released over the loop.
py::tuple impliedVols(const Numbers& price, const Numbers& spot, const Numbers& rate, const Numbers& dividend,
                      const Numbers& maturity, const Numbers& callPut, const Numbers& strike, bool stopAtFailure) {
  const py::ssize_t n = price.size();
  for (const Numbers* a : {&spot, &rate, &dividend, &maturity, &callPut, &strike}) {
    if (a->size() != n) {
      throw py::value_error("implied_vols: the arrays differ in size");
    }
  }
  Numbers vols(n);
  double* out = vols.mutable_data();
  const double *p = price.data(), *s = spot.data(), *r = rate.data(), *q = dividend.data(), *t = maturity.data(),
               *c = callPut.data(), *k = strike.data();
  py::ssize_t failed = -1;
  std::string text;
  {
    py::gil_scoped_release unlocked;
    for (py::ssize_t i = 0; i < n; ++i) {
      try {
        out[i] = Tarvik::impliedVolRequest(p[i], s[i], r[i], q[i], t[i], c[i] >= 1 ? 1 : 0, k[i]);
      } catch (const std::runtime_error& failure) {
        out[i] = std::numeric_limits<double>::quiet_NaN();
        if (failed < 0) {
          failed = i;
          text = Tarvik::failureText(failure.what());
        }
        if (stopAtFailure) {
          break;
        }
      }
    }
  }
  return py::make_tuple(vols, failed, text);
}

}  // namespace

void bindImpliedVol(py::module_& module) {
  module.def("implied_vols", &impliedVols, py::arg("price"), py::arg("spot"), py::arg("rate"), py::arg("dividend"),
             py::arg("maturity"), py::arg("call_put"), py::arg("strike"), py::arg("stop_at_failure"),
             "X_BrantelImpliedVol over arrays of one size: (volatilities, first failing index or -1, its text).");
}

}  // namespace brantel::python
