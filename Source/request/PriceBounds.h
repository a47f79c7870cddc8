#pragma once

#include "VecMat/Matrix.h"

namespace Tarvik {

class Product;
struct HestonParams;

// No-arbitrage range of today's value of the product: [lower, upper].
struct PriceBounds {
  double lower;
  double upper;
};

PriceBounds priceBounds(const Product& product, const HestonParams& params);

// The specified GMRES goes on silently when a step does not converge, which can
// leave an impossible price; such a table is refused rather than returned. The
// payoff itself (no time steps) is never refused.
void requirePlausiblePrice(const Product& product, const HestonParams& params, int timeSteps, const Matrix& table);

}  // namespace Tarvik
