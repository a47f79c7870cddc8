#pragma once

#include <string>

#include "BenchCases.h"
#include "Precise/PriceAndGreeks.h"

namespace bench {

struct PreciseRun {
  Tarvik::PriceAndGreeks result;
  double seconds = 0;  // median wall time
  int runs = 0;
  std::string failure;  // the raised text when the pricing failed; empty otherwise
};

// Prices the case as one X_BrantelPrice cell does: through priceWithGreeksRequest
// with an accuracy of `accuracy` as a 1x1 range, or the omitted argument (the
// default target) when accuracy is 0.
PreciseRun runPrecise(const BenchCase& c, double accuracy, double budget, int maxRuns);

// The same on one fixed grid (the accuracy argument as a range of three counts).
PreciseRun runPreciseOnGrid(const BenchCase& c, const Tarvik::GridSize& grid, double budget, int maxRuns);

}  // namespace bench
