/*
 * Checks the price range that priceBounds gives for each product, and that a computed price
 * outside it is refused. The first test compares bounds with closed expressions; the second sends
 * whole requests and reads the error text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "RequestFixture.h"
#include "products/DoubleNoTouch.h"
#include "products/HestonParams.h"
#include "request/PriceBounds.h"

using namespace Tarvik;

TEST(PriceBounds, NoArbitrageRangePerProduct) {
  HestonParams params;
  params.spot = 100;
  params.rate = 0.05;
  params.dividend = 0.02;
  const double T = 2.0;
  struct Case {
    const char* what;
    PriceBounds bounds;
    double lower, upper;
  };
  // Between barriers 80 and 120 a call struck at 90 pays at most 30 and a put at most 10. The
  // rebate of 2.5 lifts the call's upper bound to 32.5; the rebate of -1 becomes the put's lower
  // bound.
  const Case cases[] = {
      {"call", priceBounds(EuropeanVanilla(T, 90, 0), params), 0, 100 * std::exp(-0.02 * T)},
      {"put", priceBounds(EuropeanVanilla(T, 90, 1), params), 0, 90 * std::exp(-0.05 * T)},
      {"knock-out call", priceBounds(DoubleBarrier(T, 90, 0, 80, 120, 2.5), params), 0, 2.5 + 30},
      {"knock-out put", priceBounds(DoubleBarrier(T, 90, 1, 80, 120, -1), params), -1, 10},
      {"no-touch", priceBounds(DoubleNoTouch(T, 90, 0, 80, 120), params), 0, std::exp(-0.05 * T)},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(c.bounds.lower, c.lower) << c.what;
    EXPECT_DOUBLE_EQ(c.bounds.upper, c.upper) << c.what;
  }
}

TEST(PriceBounds, ImpossiblePriceFromAStalledSolverIsRefused) {
  // A decade-long, strongly skewed call whose own GMRES stalls on a coarse time grid.
  const MatrixPtr model = columnOf({100, 0.05, 0, 10, 0.1, 0.5, 3, -0.99, 0.5});
  // The dividend is 0, so the upper bound is the spot itself, 100.
  const std::string text = requestError("Vanilla", model, columnOf({10, 400, 5, 0}));
  EXPECT_EQ(text.rfind("Err: the pricing did not converge: the price -", 0), 0u) << text;
  EXPECT_NE(text.find("lies outside the product's bounds [0, 100]"), std::string::npos) << text;
  // Without time steps the table is the payoff, which is returned whatever the bounds.
  const MatrixPtr dividend = columnOf({100, 0.0, 0.5, 1, 2, 0.04, 0.3, -0.7, 0.04});
  // Strike 1 gives a payoff of 99 at spot 100, above the call bound of 100 * exp(-0.5), about
  // 60.65.
  EXPECT_EQ(requestError("Vanilla", dividend, columnOf({10, 30, 0, 0}), 1, 1), "");
}
