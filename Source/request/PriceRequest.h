#pragma once

#include <cstdint>

#include "VecMat/Matrix.h"

namespace Tarvik {

// One evaluation of the worksheet function: reads the nine model numbers and
// the four settings from the first columns of the two ranges, checks them,
// prices the named product and returns the result table. Raises on any failure.
MatrixPtr priceRequest(const char* productName, const MatrixPtr& model, const MatrixPtr& settings,
                       std::int32_t callPut, double strike, double lowerBarrier, double upperBarrier, double rebate);

}  // namespace Tarvik
