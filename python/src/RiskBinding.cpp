// X_BrantelRisk's sensitivities, and the price's sensitivity to each quote of
// a fitted surface.
#include <pybind11/stl.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Bindings.h"
#include "ColumnMatrix.h"
#include "CoreCall.h"
#include "InterruptWatch.h"
#include "request/QuoteVega.h"
#include "request/RiskRequest.h"

namespace py = pybind11;

namespace brantel::python {

namespace {

using Table = std::optional<std::vector<std::vector<double>>>;

py::tuple riskSensitivities(const std::string& product, const std::vector<double>& model,
                            const std::optional<std::vector<double>>& accuracy, std::int32_t callPut, double strike,
                            double lowerBarrier, double upperBarrier, double rebate, const std::string& method,
                            const Table& curves, const Table& dividends, const Table& dates, const Table& jumps,
                            const Table& pieces) {
  const Tarvik::MatrixPtr modelColumn = columnMatrix(model);
  const Tarvik::MatrixPtr accuracyColumn = accuracy ? columnMatrix(*accuracy) : Tarvik::MatrixPtr();
  const Tarvik::ScheduleTables schedule{optionalTable(curves), optionalTable(dividends), optionalTable(dates)};
  const Tarvik::ModelTables extensions{optionalTable(jumps), optionalTable(pieces)};
  InterruptWatch watch;
  const Tarvik::RiskResult r = watchedCall(watch, [&] {
    return Tarvik::riskRequest(product.c_str(), modelColumn, accuracyColumn, callPut, strike, lowerBarrier,
                               upperBarrier, rebate, [&watch] { return watch(); }, method, schedule, extensions);
  });
  const auto values = Tarvik::riskValues(r);
  py::tuple out(Tarvik::riskRows + 1);
  for (std::size_t i = 0; i < Tarvik::riskRows; ++i) {
    out[i] = values[i];
  }
  out[Tarvik::riskRows] = r.formula;
  return out;
}

// The quotes as the fit took them; the fit's numbers, at its optimum inside the bounds.
std::vector<double> quoteSensitivities(double spot, const std::vector<double>& maturities,
                                       const std::vector<double>& strikes, const std::vector<double>& vols,
                                       const std::vector<double>& rates, const std::vector<double>& dividends,
                                       const std::array<double, 5>& model, const std::array<double, 5>& gradient) {
  std::vector<Tarvik::MarketQuote> quotes;
  for (std::size_t i = 0; i < maturities.size(); ++i) {
    quotes.push_back({maturities[i], strikes[i], vols[i], rates[i], dividends[i], i + 1});
  }
  Tarvik::CalibrationResult fit;
  fit.model = model;
  return callCore([&] { return Tarvik::quoteSensitivities(spot, quotes, fit, gradient); });
}

}  // namespace

void bindRisk(py::module_& module) {
  module.def("risk_sensitivities", &riskSensitivities, py::arg("product"), py::arg("model"), py::arg("accuracy"),
             py::arg("call_put"), py::arg("strike"), py::arg("lower"), py::arg("upper"), py::arg("rebate"),
             py::arg("method") = std::string(), py::arg("curves") = py::none(), py::arg("dividends") = py::none(),
             py::arg("dates") = py::none(), py::arg("jumps") = py::none(), py::arg("pieces") = py::none(),
             "X_BrantelRisk's fifteen values in its order (RISK_NAMES), then True where the formula gave them.");
  module.def("quote_sensitivities", &quoteSensitivities, py::arg("spot"), py::arg("maturities"),
             py::arg("strikes"), py::arg("vols"), py::arg("rates"), py::arg("dividends"), py::arg("model"),
             py::arg("gradient"),
             "dV/d(each quote's vol) through the fit (kappa, theta, sigma, rho, v0) of these quotes, from the "
             "price's gradient in the same five numbers; one a quote, in their order.");
  module.attr("RISK_NAMES") =
      py::tuple(py::cast(std::vector<std::string>(Tarvik::riskRowNames.begin(), Tarvik::riskRowNames.end())));
}

}  // namespace brantel::python
