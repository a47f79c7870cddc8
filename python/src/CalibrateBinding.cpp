// X_BrantelCalibrate's fit: the Heston model from a surface of implied volatilities.
#include <pybind11/stl.h>

#include <optional>
#include <vector>

#include "Bindings.h"
#include "Calibration/HestonCalibration.h"
#include "Calibration/ModelSmile.h"
#include "CoreCall.h"
#include "InterruptWatch.h"

namespace py = pybind11;

namespace brantel::python {

namespace {

// (kappa, theta, sigma, rho, v0, rmse, max error, quotes, iterations, feller, residuals)
py::tuple calibrate(double spot, const std::vector<double>& maturities, const std::vector<double>& strikes,
                    const std::vector<double>& vols, const std::vector<double>& rates,
                    const std::vector<double>& dividends, const std::optional<std::vector<double>>& start) {
  std::vector<Tarvik::MarketQuote> quotes;
  for (std::size_t i = 0; i < maturities.size(); ++i) {
    quotes.push_back({maturities[i], strikes[i], vols[i], rates[i], dividends[i], i + 1});
  }
  std::optional<Tarvik::HestonNumbers> first;
  if (start) {
    first.emplace();
    for (std::size_t k = 0; k < 5; ++k) (*first)[k] = (*start)[k];
  }
  InterruptWatch watch;
  Tarvik::CalibrationResult fit;
  try {
    fit = callCore([&] { return Tarvik::calibrateHeston(spot, quotes, first, [&watch] { return watch(); }); });
  } catch (const py::value_error&) {
    if (watch.interrupted()) throw py::error_already_set();
    throw;
  }
  if (watch.interrupted()) throw py::error_already_set();
  const auto& m = fit.model;
  return py::make_tuple(m[0], m[1], m[2], m[3], m[4], fit.rmse, fit.maxError, fit.quotes, fit.iterations, fit.feller,
                        fit.residuals);
}

std::vector<double> smile(double spot, const std::vector<double>& model, double maturity, double rate, double dividend,
                          const std::vector<double>& strikes) {
  Tarvik::HestonNumbers m{};
  for (std::size_t k = 0; k < 5; ++k) m[k] = model.at(k);
  return callCore([&] { return Tarvik::hestonSmile(spot, m, maturity, rate, dividend, strikes); });
}

}  // namespace

void bindCalibrate(py::module_& module) {
  module.def("calibrate", &calibrate, py::arg("spot"), py::arg("maturities"), py::arg("strikes"), py::arg("vols"),
             py::arg("rates"), py::arg("dividends"), py::arg("start"),
             "X_BrantelCalibrate's fit: (kappa, theta, sigma, rho, v0, rmse, max_error, quotes, iterations, feller, "
             "residuals).");
  module.def("smile", &smile, py::arg("spot"), py::arg("model"), py::arg("maturity"), py::arg("rate"),
             py::arg("dividend"), py::arg("strikes"),
             "The model's implied volatilities (kappa, theta, sigma, rho, v0) at the strikes of one maturity.");
}

}  // namespace brantel::python
