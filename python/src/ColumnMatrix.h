#pragma once

#include <vector>

#include "VecMat/Matrix.h"

namespace brantel::python {

// The numbers as a one-column range, as a worksheet passes a vertical range.
Tarvik::MatrixPtr columnMatrix(const std::vector<double>& numbers);

}  // namespace brantel::python
