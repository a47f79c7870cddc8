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
};

// Time to reach `target`, interpolated log-log between the last point above the
// target and the next one, from which on every error stays at or below it.
Reach timeToError(const std::vector<LadderPoint>& ladder, double target);

}  // namespace bench
