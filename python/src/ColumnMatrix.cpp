/*
 * Turns lists of numbers into the core's matrices, shaped like worksheet ranges, for the bindings
 * to pass on.
 */
#include "ColumnMatrix.h"

#include <algorithm>
#include <limits>

namespace brantel::python {

Tarvik::MatrixPtr columnMatrix(const std::vector<double>& numbers) {
  // An empty list is an empty range, which the core refuses with its own text.
  Tarvik::MatrixPtr column = Tarvik::makeMatrix(numbers.size(), numbers.empty() ? 0 : 1);
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    (*column)(i, 0) = numbers[i];
  }
  return column;
}

Tarvik::MatrixPtr tableMatrix(const std::vector<std::vector<double>>& rows) {
  std::size_t columns = 0;
  for (const std::vector<double>& row : rows) {
    columns = std::max(columns, row.size());
  }
  // Rows 1, 2, 3 and 4 give a 2 × 3 table whose second row is 4, NaN, NaN. When no row has a cell,
  // the table is 0 × 0, however many rows there are.
  Tarvik::MatrixPtr table = Tarvik::makeMatrix(columns == 0 ? 0 : rows.size(), columns);
  for (std::size_t i = 0; i < rows.size() && columns > 0; ++i) {
    for (std::size_t j = 0; j < columns; ++j) {
      (*table)(i, j) = j < rows[i].size() ? rows[i][j] : std::numeric_limits<double>::quiet_NaN();
    }
  }
  return table;
}

Tarvik::MatrixPtr optionalTable(const std::optional<std::vector<std::vector<double>>>& rows) {
  // An empty list is not an omitted argument: it gives a 0 × 0 matrix, not a null pointer.
  return rows ? tableMatrix(*rows) : Tarvik::MatrixPtr();
}

}  // namespace brantel::python
