#pragma once

#include <cstdint>
#include <functional>

namespace Tarvik {

// Interval and step counts of one pricing grid.
struct GridSize {
  std::int32_t varianceIntervals = 0;
  std::int32_t logSpotIntervals = 0;
  std::int32_t timeSteps = 0;
};

// What a pricing is asked to reach: an absolute price error, or one fixed grid.
struct AccuracyGoal {
  bool fixedGrid = false;
  double tolerance = 0.0;
  GridSize grid;
};

// The result of X_BrantelPrice, in the order of its six rows, and the grid of
// the finest pricing behind it (none for the formula).
struct PriceAndGreeks {
  double price = 0.0;
  double delta = 0.0;  // dV/dS
  double gamma = 0.0;  // d2V/dS2
  double vega = 0.0;   // dV/d(sqrt v0), per unit of volatility
  double theta = 0.0;  // dV/dt per year of calendar time
  double error = 0.0;  // estimate of the price's absolute error
  GridSize grid;
  bool formula = false;  // priced by the semi-analytic formula, not on a grid
};

// True when the user has asked the host to stop the calculation.
using StopQuery = std::function<bool()>;

}  // namespace Tarvik
