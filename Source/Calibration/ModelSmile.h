#pragma once

#include "Calibration/SurfaceSlice.h"

#include <vector>

namespace Tarvik {

// The model's Black implied volatility at each strike of one maturity (of the
// out-of-the-money option), NaN where its price has none in double precision.
// For drawing a fit against its quotes.
std::vector<double> hestonSmile(double spot, const HestonNumbers& model, double maturity, double rate, double dividend,
                                const std::vector<double>& strikes);

}  // namespace Tarvik
