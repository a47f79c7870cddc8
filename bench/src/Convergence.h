#pragma once

#include <vector>

namespace bench {

struct LadderPoint {
  double seconds;
  double error;  // absolute error against the reference
};

// Limit of a sequence of second-order results on grids refined by `ratio`
// in every direction.
double richardson(double coarse, double fine, double ratio);

struct Reach {
  double seconds = 0;  // NaN when the ladder never reaches the error
  bool atFirstPoint = false;  // the coarsest grid is already below: an upper bound
  bool extrapolated = false;  // beyond the finest grid, along the last two points' slope
};

// Time to reach `target`, interpolated log-log between the last point above the
// target and the next one, from which on every error stays at or below it. When
// the finest grid is still above it, extrapolated along the log-log line through
// the last two points if their error falls (NaN otherwise).
Reach timeToError(const std::vector<LadderPoint>& ladder, double target);

// Observed order of convergence from three results on grids refined by `ratio`.
double observedOrder(double coarse, double middle, double fine, double ratio);

// Richardson limit for a given order p.
double extrapolate(double coarse, double fine, double ratio, double order);

}  // namespace bench
