#include "Precise/GridVarianceDiffusion.h"

#include <algorithm>
#include <cmath>

#include "Precise/KeyedGrid.h"

namespace Tarvik {

HestonParams withGridVarianceDiffusion(const HestonParams& params, const std::vector<double>& variance) {
  const std::size_t j = nodeIndexOf(variance, params.v0);
  const double below = j > 0 ? variance[j] - variance[j - 1] : variance[1] - variance[0];
  const double above = j + 1 < variance.size() ? variance[j + 1] - variance[j] : below;
  const double h = std::min(below, above);
  // At most √(κθ): 2κθ/σ'² stays at least about 2, so the rows at v = 0 stay
  // as they were.
  const double added =
      std::min(2.0 * h / std::sqrt(std::max(params.v0, params.theta)), std::sqrt(params.kappa * params.theta));
  const double sigma = std::sqrt(params.sigma * params.sigma + added * added);
  return makeHestonParams(params.spot, params.rate, params.dividend, params.kappa, params.theta, sigma,
                          params.rho * params.sigma / sigma, params.v0);
}

}  // namespace Tarvik
