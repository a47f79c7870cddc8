#include "Precise/NarrowVariance.h"

#include <algorithm>
#include <cmath>

#include "products/HestonParams.h"

namespace Tarvik {

std::optional<KeyedGridMap> narrowVarianceMap(const HestonParams& params, double maturity,
                                              std::int32_t unitIntervals) {
  const double low = std::min(params.v0, params.theta);
  const double high = std::max(params.v0, params.theta);
  // The variance's standard deviation at maturity, at most σ·√(high/(2κ)).
  const double spread = params.sigma * std::sqrt(high / (2.0 * params.kappa) * -std::expm1(-2.0 * params.kappa * maturity));
  const double margin = std::max(0.5 * low, 6.0 * spread);
  const double lower = low - margin;
  if (!(lower > 0.1 * low)) {
    return std::nullopt;
  }
  return KeyedGridMap(lower, high + margin, {}, 1.0, {params.v0}, unitIntervals);
}

}  // namespace Tarvik
