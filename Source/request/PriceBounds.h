#pragma once

#include <string>

#include "Precise/PriceAndGreeks.h"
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

// A bound of today's value and what it is made of, as the messages name it.
struct ValueBound {
  double value;
  std::string formula;  // empty for a plain 0
};

// The range today's value can take, as tight as the payoff and the rebate make
// obvious: a vanilla between the intrinsic value on the forward and the spot
// (call) or the discounted strike (put); a double knock-out between 0 and the
// most its payoff can pay, discounted, plus the rebate (paid at the hit, so
// discounted by at most the maturity's factor when rates are negative); a
// no-touch between 0 and e^(-rT).
struct ValueRange {
  ValueBound lower;
  ValueBound upper;
};

ValueRange valueRange(const Product& product, const HestonParams& params);

// The guard at the end of every pricing with greeks: a price farther outside the
// value range than its error estimate (and rounding) is refused with a text
// naming the price, the bound and the estimate; a price within the estimate of
// a bound is returned at the bound. The greeks are left as computed.
PriceAndGreeks withinValueRange(const Product& product, const HestonParams& params, PriceAndGreeks result);

}  // namespace Tarvik
