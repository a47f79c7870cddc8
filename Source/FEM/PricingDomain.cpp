/*
 * Chooses the rectangle for the solve: the variance range from the moments of the variance at
 * maturity, the log-spot range from either the forward or the barriers.
 */
#include "FEM/PricingDomain.h"

#include <cmath>

#include "products/HestonParams.h"
#include "products/Product.h"

namespace Tarvik {

namespace {

VectorPtr pointsOf(std::initializer_list<double> values) {
  VectorPtr points = makeVector(values.size());
  std::size_t k = 0;
  for (const double x : values) {
    (*points)[k++] = x;
  }
  return points;
}

}  // namespace

PricingDomain pricingDomain(const Product& product, const HestonParams& params) {
  const double T = product.maturity;
  const double kappa = params.kappa;
  const double theta = params.theta;
  const double sigma = params.sigma;
  const double v0 = params.v0;

  PricingDomain domain;
  const double e = std::exp(-kappa * T);
  // e is the share of the starting gap to theta left at maturity, so the mean moves from v0
  // towards theta as kappa * T grows.
  domain.varianceMean = (v0 - theta) * e + theta;
  domain.varianceVariance =
      (theta * (sigma * sigma / kappa) * 0.5 * (1 - e) + v0 * (sigma * sigma / kappa) * e) * (1 - e);
  // With v0 = theta = 0.04, sigma = 0.5, kappa = 2 and e near 0, the variance is 0.0025, so the
  // limit is 0.04 + 8 * 0.05 = 0.44.
  domain.varianceUpper = domain.varianceMean + 8 * std::sqrt(domain.varianceVariance);

  if (product.kind() == 0) {
    // Four standard deviations of the log-spot at maturity around the log-forward,
    // with the variance frozen at its mean at maturity.
    const double w = std::sqrt(domain.varianceMean * T);
    const double forward = std::log(params.spot) + (params.rate - params.dividend) * T;
    domain.logSpotLower = forward - 4 * w;
    domain.logSpotUpper = forward + 4 * w;
    domain.concentrationPoints = pointsOf({std::log(params.spot), std::log(product.strike)});
  } else {
    // The barriers themselves are the domain's edges, so both must be positive.
    domain.logSpotLower = std::log(product.lowerBarrier);
    domain.logSpotUpper = std::log(product.upperBarrier);
    domain.concentrationPoints = pointsOf({std::log(product.lowerBarrier), std::log(params.spot),
                                           std::log(product.strike), std::log(product.upperBarrier)});
  }
  return domain;
}

}  // namespace Tarvik
