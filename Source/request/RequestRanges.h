#pragma once

#include <cstdint>

#include "VecMat/Matrix.h"
#include "request/RequestRecords.h"

namespace Tarvik {

// The nine model numbers by name, for callers that build a model range in code.
struct ModelNumbers {
  double spot = 0.0;
  double rate = 0.0;
  double dividend = 0.0;
  double maturity = 0.0;
  double kappa = 0.0;
  double theta = 0.0;
  double sigma = 0.0;
  double rho = 0.0;
  double v0 = 0.0;
};

// The model range a worksheet would hand over: one column, rows in the
// model range's order.
MatrixPtr modelRange(const ModelNumbers& numbers);

// The settings range of the reference scheme, one column in its order.
MatrixPtr settingsRange(std::int32_t varianceIntervals, std::int32_t logSpotIntervals, std::int32_t timeSteps,
                        SolverChoice solver);

}  // namespace Tarvik
