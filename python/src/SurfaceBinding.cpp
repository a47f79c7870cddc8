// X_Brantel's pricing: the whole result table as a two-dimensional array.
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Bindings.h"
#include "ColumnMatrix.h"
#include "CoreCall.h"
#include "request/PriceRequest.h"

namespace py = pybind11;

namespace brantel::python {

namespace {

py::array_t<double> surfaceTable(const std::string& product, const std::vector<double>& model,
                                 const std::vector<double>& settings, std::int32_t callPut, double strike,
                                 double lowerBarrier, double upperBarrier, double rebate) {
  const Tarvik::MatrixPtr modelColumn = columnMatrix(model);
  const Tarvik::MatrixPtr settingsColumn = columnMatrix(settings);
  // Solver 0 counts its work in thread-local counters only: safe without the lock.
  // X_Brantel's texts keep their place in the sources, as its cells show them.
  const Tarvik::MatrixPtr table = callCore(
      [&] {
        return Tarvik::priceRequest(product.c_str(), modelColumn, settingsColumn, callPut, strike, lowerBarrier,
                                    upperBarrier, rebate);
      },
      true);
  const auto rows = static_cast<py::ssize_t>(table->size1);
  const auto columns = static_cast<py::ssize_t>(table->size2);
  py::array_t<double> values({rows, columns});
  auto cells = values.mutable_unchecked<2>();
  for (py::ssize_t i = 0; i < rows; ++i) {
    for (py::ssize_t j = 0; j < columns; ++j) {
      cells(i, j) = (*table)(static_cast<std::size_t>(i), static_cast<std::size_t>(j));
    }
  }
  return values;
}

}  // namespace

void bindSurface(py::module_& module) {
  module.def("surface_table", &surfaceTable, py::arg("product"), py::arg("model"), py::arg("settings"),
             py::arg("call_put"), py::arg("strike"), py::arg("lower"), py::arg("upper"), py::arg("rebate"),
             "X_Brantel's result table: price at [0, 0], variances down column 0, spots along row 0.");
}

}  // namespace brantel::python
