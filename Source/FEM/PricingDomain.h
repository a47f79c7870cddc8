#pragma once

#include "VecMat/Vector.h"

namespace Tarvik {

class Product;
struct HestonParams;

// The rectangle a pricing is solved on and the points its log-spot grid is
// concentrated around.
struct PricingDomain {
  // Mean and variance of the variance at maturity (square-root process).
  double varianceMean = 0.0;
  double varianceVariance = 0.0;
  // Variance runs from 0 to eight standard deviations above its mean at maturity.
  double varianceUpper = 0.0;
  double logSpotLower = 0.0;
  double logSpotUpper = 0.0;
  VectorPtr concentrationPoints;
};

PricingDomain pricingDomain(const Product& product, const HestonParams& params);

}  // namespace Tarvik
