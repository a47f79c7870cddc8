#include "Convergence.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace bench {

double richardson(double coarse, double fine, double ratio) {
  const double gain = ratio * ratio;
  return fine + (fine - coarse) / (gain - 1.0);
}

Reach timeToError(const std::vector<LadderPoint>& ladder, double target) {
  Reach reach;
  reach.seconds = std::numeric_limits<double>::quiet_NaN();
  const std::size_t n = ladder.size();
  if (n == 0) {
    return reach;
  }
  if (ladder[n - 1].error > target) {
    if (n >= 2 && ladder[n - 1].error < ladder[n - 2].error && ladder[n - 1].seconds > ladder[n - 2].seconds) {
      const LadderPoint& a = ladder[n - 2];
      const LadderPoint& b = ladder[n - 1];
      const double slope = std::log(a.error / b.error) / std::log(b.seconds / a.seconds);
      reach.seconds = b.seconds * std::pow(b.error / target, 1.0 / slope);
      reach.extrapolated = true;
    }
    return reach;
  }
  // The first point from which the error stays at or below the target.
  std::size_t first = n - 1;
  while (first > 0 && ladder[first - 1].error <= target) {
    --first;
  }
  if (first == 0) {
    reach.seconds = ladder[0].seconds;
    reach.atFirstPoint = true;
    return reach;
  }
  const LadderPoint& a = ladder[first - 1];
  const LadderPoint& b = ladder[first];
  const double ea = std::log(std::max(a.error, 1e-300));
  const double eb = std::log(std::max(b.error, 1e-300));
  const double w = ea == eb ? 1.0 : (ea - std::log(target)) / (ea - eb);
  reach.seconds = std::exp(std::log(a.seconds) + w * (std::log(b.seconds) - std::log(a.seconds)));
  return reach;
}

}  // namespace bench

namespace bench {

double observedOrder(double coarse, double middle, double fine, double ratio) {
  return std::log(std::fabs((coarse - middle) / (middle - fine))) / std::log(ratio);
}

double extrapolate(double coarse, double fine, double ratio, double order) {
  return fine + (fine - coarse) / (std::pow(ratio, order) - 1.0);
}

}  // namespace bench
