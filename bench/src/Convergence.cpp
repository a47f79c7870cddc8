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
  if (n == 0 || ladder[n - 1].error > target) {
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
