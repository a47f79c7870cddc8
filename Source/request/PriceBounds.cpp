/*
 * Checks a computed price against limits that follow from the contract and the market numbers.
 * priceBounds gives the interval for the product's kind, and requirePlausiblePrice widens it
 * slightly and raises an error when the table's first entry falls outside.
 */
#include "request/PriceBounds.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "VecMat/ErrorText.h"
#include "VecMat/NumberText.h"
#include "products/DoubleBarrier.h"
#include "products/HestonParams.h"
#include "products/Product.h"

namespace Tarvik {

PriceBounds priceBounds(const Product& product, const HestonParams& params) {
  const double T = product.maturity;
  const double discount = std::exp(-params.rate * T);
  const double K = product.strike;
  switch (product.kind()) {
    case 0:
      // A put is worth at most its discounted strike, a call at most the spot less dividends.
      return product.isPut != 0 ? PriceBounds{0.0, K * discount}
                                : PriceBounds{0.0, params.spot * std::exp(-params.dividend * T)};
    case 1: {
      // The rebate is paid undiscounted on touching a barrier, the payoff discounted at maturity.
      const double rebate = static_cast<const DoubleBarrier&>(product).rebate;
      // A surviving spot lies between the barriers, so one of them caps the payoff: strike 100 and
      // upper barrier 120 limit a call to 20.
      const double payoff = product.isPut != 0 ? std::max(K - product.lowerBarrier, 0.0)
                                               : std::max(product.upperBarrier - K, 0.0);
      // With a negative rate the discount factor exceeds 1, hence the larger of the two. A
      // negative rebate lowers the lower bound instead of raising the upper.
      return {std::min(0.0, rebate), std::max(0.0, rebate) + payoff * std::max(1.0, discount)};
    }
    default:
      return {0.0, discount};
  }
}

void requirePlausiblePrice(const Product& product, const HestonParams& params, int timeSteps, const Matrix& table) {
  if (timeSteps == 0) {
    return;
  }
  const PriceBounds bounds = priceBounds(product, params);
  // Generous room for the discretisation error: only an impossible price is refused.
  const double slack = 0.01 * (bounds.upper - bounds.lower) + 1e-9;
  const double price = table(0, 0);
  // Bounds of 0 and 100 give a slack of about 1, so prices from -1 to 101 pass.
  if (price < bounds.lower - slack || price > bounds.upper + slack) {
    raiseError("the pricing did not converge: the price " + numberText(price) + " lies outside the product's bounds [" +
               numberText(bounds.lower) + ", " + numberText(bounds.upper) +
               "]; use more time steps or intervals, or solver 1 or 2, which report non-convergence");
  }
}

}  // namespace Tarvik
