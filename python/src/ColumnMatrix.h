#pragma once

#include <optional>
#include <vector>

#include "VecMat/Matrix.h"

namespace brantel::python {

// The numbers as a one-column range, as a worksheet passes a vertical range.
Tarvik::MatrixPtr columnMatrix(const std::vector<double>& numbers);

// The rows as a range, as wide as the longest row; the cells a shorter row lacks are blank (NaN), as in a
// worksheet range.
Tarvik::MatrixPtr tableMatrix(const std::vector<std::vector<double>>& rows);

// The same for an optional argument: None is an omitted one (null).
Tarvik::MatrixPtr optionalTable(const std::optional<std::vector<std::vector<double>>>& rows);

}  // namespace brantel::python
