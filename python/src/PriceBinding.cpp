// X_BrantelPrice's pricing: the price, its greeks and its error estimate.
#include <pybind11/stl.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Bindings.h"
#include "ColumnMatrix.h"
#include "CoreCall.h"
#include "InterruptWatch.h"
#include "PriceManyBinding.h"
#include "request/PriceWithGreeksRequest.h"
#include "request/RequestLayout.h"

namespace py = pybind11;

namespace brantel::python {

namespace {

using Table = std::optional<std::vector<std::vector<double>>>;

// (price, delta, gamma, vega, theta, error, (variance intervals, log-spot intervals, time steps)), the grid None
// for the formula.
py::tuple priceWithGreeks(const std::string& product, const std::vector<double>& model,
                          const std::optional<std::vector<double>>& accuracy, std::int32_t callPut, double strike,
                          double lowerBarrier, double upperBarrier, double rebate, const std::string& method,
                          const Table& curves, const Table& dividends, const Table& dates, const Table& jumps,
                          const Table& pieces) {
  const Tarvik::MatrixPtr modelColumn = columnMatrix(model);
  const Tarvik::MatrixPtr accuracyColumn = accuracy ? columnMatrix(*accuracy) : Tarvik::MatrixPtr();
  const Tarvik::ScheduleTables schedule{optionalTable(curves), optionalTable(dividends), optionalTable(dates)};
  const Tarvik::ModelTables extensions{optionalTable(jumps), optionalTable(pieces)};
  InterruptWatch watch;
  const Tarvik::PriceAndGreeks result = watchedCall(watch, [&] {
    return Tarvik::priceWithGreeksRequest(product.c_str(), modelColumn, accuracyColumn, callPut, strike, lowerBarrier,
                                          upperBarrier, rebate, [&watch] { return watch(); }, method, schedule,
                                          extensions);
  });
  const Tarvik::GridSize& grid = result.grid;
  // No grid behind the formula's figures, nor behind a barrier touched already.
  const py::object gridTuple = result.formula || grid.timeSteps == 0 ? py::object(py::none())
                                              : py::object(py::make_tuple(grid.varianceIntervals,
                                                                          grid.logSpotIntervals, grid.timeSteps));
  return py::make_tuple(result.price, result.delta, result.gamma, result.vega, result.theta, result.error,
                        gridTuple);
}

void refuseAccuracyKind(const std::string& what) {
  callCore([&] { Tarvik::refuseAccuracy(what.c_str()); });
}

void stopEveryPricing(bool stop) { InterruptWatch::stopEveryPricing.store(stop); }

}  // namespace

void bindPrice(py::module_& module) {
  module.def("price_with_greeks", &priceWithGreeks, py::arg("product"), py::arg("model"), py::arg("accuracy"),
             py::arg("call_put"), py::arg("strike"), py::arg("lower"), py::arg("upper"), py::arg("rebate"),
             py::arg("method") = std::string(), py::arg("curves") = py::none(), py::arg("dividends") = py::none(),
             py::arg("dates") = py::none(), py::arg("jumps") = py::none(), py::arg("pieces") = py::none(),
             "X_BrantelPrice's pricing: (price, delta, gamma, vega, theta, error, grid or None for the formula); "
             "curves, dividends and dates None or lists of rows of floats, NaN a blank cell.");
  module.def("refuse_accuracy", &refuseAccuracyKind, py::arg("what"),
             "Raises X_BrantelPrice's ValueError for an accuracy argument of the wrong kind (\"a text\").");
  // The names the cell's texts give the model's and a fixed grid's rows, for the book's texts.
  module.attr("MODEL_ROW_NAMES") = py::tuple(py::cast(std::vector<std::string>(Tarvik::modelRowNames.begin(),
                                                                                Tarvik::modelRowNames.end())));
  module.attr("GRID_ROW_NAMES") = py::tuple(py::cast(std::vector<std::string>(
      Tarvik::accuracyGridRowNames.begin(), Tarvik::accuracyGridRowNames.end())));
  bindPriceMany(module);
  module.def("stop_every_pricing", &stopEveryPricing, py::arg("stop"),
             "While set, every pricing of the process, on any thread, stops at its next time step.");
}

}  // namespace brantel::python
