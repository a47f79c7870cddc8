// X_BrantelCalibrate's fit: the Heston model from a surface of implied volatilities.
#include <pybind11/stl.h>

#include <optional>
#include <string>
#include <vector>

#include "Bindings.h"
#include "Calibration/HestonCalibration.h"
#include "Calibration/ModelSmile.h"
#include "CoreCall.h"
#include "InterruptWatch.h"

namespace py = pybind11;

namespace brantel::python {

namespace {

// (kappa, theta, sigma, rho, v0, rmse, max error, quotes, iterations, feller, residuals, determined,
//  the held bounds in words, the uncompensated changes)
py::tuple calibrate(double spot, const std::vector<double>& maturities, const std::vector<double>& strikes,
                    const std::vector<double>& vols, const std::vector<double>& rates,
                    const std::vector<double>& dividends, const std::optional<std::vector<double>>& start,
                    const std::optional<std::vector<std::size_t>>& rows) {
  std::vector<Tarvik::MarketQuote> quotes;
  for (std::size_t i = 0; i < maturities.size(); ++i) {
    quotes.push_back({maturities[i], strikes[i], vols[i], rates[i], dividends[i], rows ? rows->at(i) : i + 1});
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
  const std::vector<bool> determined(fit.determined.begin(), fit.determined.end());
  const std::vector<double> uncompensated(fit.uncompensated.begin(), fit.uncompensated.end());
  std::vector<std::string> held;
  for (int k = 0; k < Tarvik::modelBoundCount; ++k) {
    if ((fit.heldBounds >> k) & 1u) held.push_back(Tarvik::boundText(k, Tarvik::CalibrationSettings{}.bounds));
  }
  return py::make_tuple(m[0], m[1], m[2], m[3], m[4], fit.rmse, fit.maxError, fit.quotes, fit.iterations, fit.feller,
                        fit.residuals, determined, held, uncompensated);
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
             py::arg("rates"), py::arg("dividends"), py::arg("start"), py::arg("rows") = py::none(),
             "X_BrantelCalibrate's fit: (kappa, theta, sigma, rho, v0, rmse, max_error, quotes, iterations, feller, "
             "residuals, determined (five flags), held bounds (texts), uncompensated (five RMS vol changes)); rows are "
             "the quotes' numbers in the texts (1, 2, ... when None).");
  module.def("smile", &smile, py::arg("spot"), py::arg("model"), py::arg("maturity"), py::arg("rate"),
             py::arg("dividend"), py::arg("strikes"),
             "The model's implied volatilities (kappa, theta, sigma, rho, v0) at the strikes of one maturity.");
}

}  // namespace brantel::python
