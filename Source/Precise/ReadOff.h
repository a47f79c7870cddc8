#pragma once

#include <cstddef>

#include "Precise/TimeMarch.h"

namespace Tarvik {

struct HestonParams;

// Price and greeks at node (j0, k0), today's variance and log-spot, by
// three-point differences on the (non-uniform) grid: the solution's own
// curvature, where the linear interpolant would have none. Theta is the
// three-level backward difference of the last two steps.
struct NodeGreeks {
  double price = 0.0;
  double delta = 0.0;
  double gamma = 0.0;
  double vega = 0.0;
  double theta = 0.0;
};

NodeGreeks readOff(const SpatialSystem& system, const MarchResult& march, std::size_t j0, std::size_t k0, double spot,
                   double v0);

}  // namespace Tarvik
