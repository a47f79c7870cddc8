#include "ColumnMatrix.h"

namespace brantel::python {

Tarvik::MatrixPtr columnMatrix(const std::vector<double>& numbers) {
  // An empty list is an empty range, which the core refuses with its own text.
  Tarvik::MatrixPtr column = Tarvik::makeMatrix(numbers.size(), numbers.empty() ? 0 : 1);
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    (*column)(i, 0) = numbers[i];
  }
  return column;
}

}  // namespace brantel::python
