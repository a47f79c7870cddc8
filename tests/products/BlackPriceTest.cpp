/*
 * Tests blackPrice, the undiscounted option price on a forward, whose last argument is +1 for a
 * call and -1 for a put. It is compared with a known value, with an independently written formula
 * and with the intrinsic value when no time value is left.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ProductTestSupport.h"
#include "products/BlackPrice.h"

using Tarvik::blackPrice;
using products_test::referenceBlack;

TEST(BlackPrice, AtTheMoneyCallMatchesTheKnownValue) {
  // F = K = 100, 20% volatility, one year: 100·(2·N(0.1) - 1).
  EXPECT_NEAR(blackPrice(100.0, 100.0, 0.2, 1.0, 1.0), 7.965567455405804, 1e-12);
  // At F = K parity gives call - put = 0, so both have the same price.
  EXPECT_NEAR(blackPrice(100.0, 100.0, 0.2, 1.0, -1.0), 7.965567455405804, 1e-12);
}

struct BlackCase {
  double F;
  double K;
  double s;
  double tau;
};

TEST(BlackPrice, MatchesTheTextbookFormulaAndPutCallParity) {
  // The last case has a volatility of about √1e-5, the variance floor used on the vanilla
  // boundary, where the price is nearly intrinsic.
  const BlackCase cases[] = {
      {100.0, 100.0, 0.2, 1.0}, {120.0, 100.0, 0.3, 0.5},  {80.0, 100.0, 0.25, 2.0},
      {100.0, 60.0, 0.1, 0.1},  {100.0, 140.0, 0.8, 3.0}, {101.5, 100.0, 0.0031623, 0.75},
  };
  for (const BlackCase& c : cases) {
    const double call = blackPrice(c.F, c.K, c.s, c.tau, 1.0);
    const double put = blackPrice(c.F, c.K, c.s, c.tau, -1.0);
    // Rounding grows with the size of the inputs, so F = 120 allows an error of 1.2e-10.
    const double scale = std::max(c.F, c.K);
    EXPECT_NEAR(call, referenceBlack(c.F, c.K, c.s, c.tau, false), 1e-12 * scale) << c.F << " " << c.K;
    EXPECT_NEAR(put, referenceBlack(c.F, c.K, c.s, c.tau, true), 1e-12 * scale) << c.F << " " << c.K;
    EXPECT_NEAR(call - put, c.F - c.K, 1e-12 * scale) << c.F << " " << c.K;
    EXPECT_GE(call, std::max(c.F - c.K, 0.0) - 1e-12 * scale);
    EXPECT_GE(put, std::max(c.K - c.F, 0.0) - 1e-12 * scale);
  }
}

TEST(BlackPrice, WithoutTimeValueItIsTheIntrinsicValueNotNaN) {
  // tau = 0 or s = 0 would make d1 a 0/0 at F = K and ±inf elsewhere.
  EXPECT_EQ(blackPrice(100.0, 100.0, 0.2, 0.0, 1.0), 0.0);
  EXPECT_EQ(blackPrice(100.0, 100.0, 0.2, 0.0, -1.0), 0.0);
  EXPECT_EQ(blackPrice(120.0, 100.0, 0.2, 0.0, 1.0), 20.0);
  EXPECT_EQ(blackPrice(120.0, 100.0, 0.2, 0.0, -1.0), 0.0);
  // Zero volatility must take the same route as zero time: 100 - 80 = 20.
  EXPECT_EQ(blackPrice(80.0, 100.0, 0.0, 1.0, -1.0), 20.0);
  EXPECT_EQ(blackPrice(80.0, 100.0, 0.0, 1.0, 1.0), 0.0);
}
