#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Precise/Extrapolation.h"

namespace Tarvik {
namespace {

// Rungs whose prices follow limit + c·h^p + d·h^q, h = 1/multiple.
std::vector<Rung> rungsOf(std::vector<std::int32_t> multiples, double limit, double c, double p, double d = 0.0,
                          double q = 3.0) {
  std::vector<Rung> rungs;
  for (const std::int32_t m : multiples) {
    const double h = 1.0 / m;
    Rung r;
    r.multiple = m;
    r.values.price = limit + c * std::pow(h, p) + d * std::pow(h, q);
    r.values.gamma = 2.0 * r.values.price;
    rungs.push_back(r);
  }
  return rungs;
}

TEST(PreciseExtrapolation, ObservedOrderOfUnequalRatios) {
  for (const double p : {1.0, 2.0, 3.0}) {
    const std::vector<Rung> r = rungsOf({4, 6, 8}, 10.0, 5.0, p);
    EXPECT_NEAR(observedOrder(r[0], r[1], r[2]), p, 1e-9);
  }
  // A change of sign and a stall have no order.
  std::vector<Rung> r = rungsOf({4, 6, 8}, 10.0, 5.0, 2.0);
  r[2].values.price = r[1].values.price + 0.01;
  EXPECT_EQ(observedOrder(r[0], r[1], r[2]), 0.0);
  r[2].values.price = r[1].values.price;
  EXPECT_EQ(observedOrder(r[0], r[1], r[2]), 0.0);
}

TEST(PreciseExtrapolation, SecondOrderRungsAreExtrapolated) {
  const std::vector<Rung> rungs = rungsOf({2, 3, 4, 6}, 10.0, 0.5, 2.0, 0.2, 3.0);
  const LadderEstimate e = estimateFromRungs(rungs);
  ASSERT_TRUE(e.trusted);
  ASSERT_TRUE(e.extrapolated);
  const double trueError = std::fabs(e.values.price - 10.0);
  // The h³ term is all that is left, and the estimate covers it.
  EXPECT_LT(trueError, 0.2 * std::pow(1.0 / 6.0, 3.0));
  EXPECT_GE(e.error, trueError);
  EXPECT_LE(e.error, 20.0 * trueError);
  // The greeks are extrapolated alike.
  EXPECT_NEAR(e.values.gamma, 2.0 * e.values.price, 1e-12);
}

// A space term below second order against a larger time term of the other
// sign: the observed orders exceed 2 and rise (2.11, 2.14), order 2 over-corrects
// (error 2.4e-3) and its estimate (2.0e-3) falls short; the observed orders'
// extrapolation is nearer and its estimate covers it.
TEST(PreciseExtrapolation, RisingOrdersAboveTwoAreFitted) {
  const std::vector<Rung> rungs = rungsOf({4, 6, 8, 12}, 10.0, 0.3, 1.5, -3.0, 2.0);
  const LadderEstimate e = estimateFromRungs(rungs, false, true);
  ASSERT_TRUE(e.trusted);
  ASSERT_TRUE(e.extrapolated);
  const double fine = rungs[3].values.price;
  const double orderTwo = fine + (fine - rungs[2].values.price) / (1.5 * 1.5 - 1.0);
  const double trueError = std::fabs(e.values.price - 10.0);
  EXPECT_LT(trueError, 0.5 * std::fabs(orderTwo - 10.0));
  EXPECT_GE(e.error, trueError);
  EXPECT_LE(e.error, 20.0 * trueError);
}

// The band of orders taken as the scheme's own: 1.3 to 3.2, or 1.6 to 8 where
// the orders may exceed 2; outside it the finest price stands.
TEST(PreciseExtrapolation, OrdersInTheBandAreExtrapolated) {
  struct Case {
    double order;
    bool mayExceedTwo, extrapolated;
  };
  for (const Case& c : {Case{1.2, false, false}, Case{1.4, false, true}, Case{3.0, false, true},
                        Case{3.5, false, false}, Case{1.4, true, false}, Case{1.7, true, true},
                        Case{3.5, true, true}}) {
    const LadderEstimate e = estimateFromRungs(rungsOf({4, 6, 8, 12}, 10.0, 0.5, c.order), c.mayExceedTwo);
    EXPECT_TRUE(e.trusted);
    EXPECT_EQ(e.extrapolated, c.extrapolated) << c.order << " " << c.mayExceedTwo;
    EXPECT_GE(e.error, std::fabs(e.values.price - 10.0)) << c.order << " " << c.mayExceedTwo;
  }
}

TEST(PreciseExtrapolation, ThreeRungsAreNotEnoughToExtrapolate) {
  const LadderEstimate e = estimateFromRungs(rungsOf({2, 3, 4}, 10.0, 0.5, 2.0));
  EXPECT_FALSE(e.trusted);
  EXPECT_FALSE(e.extrapolated);
  const LadderEstimate two = estimateFromRungs(rungsOf({2, 3}, 10.0, 0.5, 2.0));
  EXPECT_FALSE(two.trusted);
  EXPECT_TRUE(std::isinf(estimateFromRungs(rungsOf({2}, 10.0, 0.5, 2.0)).error));
}

TEST(PreciseExtrapolation, WanderingRungsFallBackToTheFinestPrice) {
  // First order: outside the band taken as the scheme's second order.
  std::vector<Rung> rungs = rungsOf({2, 3, 4, 6}, 10.0, 0.5, 1.0);
  LadderEstimate e = estimateFromRungs(rungs);
  EXPECT_TRUE(e.trusted);
  EXPECT_FALSE(e.extrapolated);
  EXPECT_EQ(e.values.price, rungs[3].values.price);
  EXPECT_DOUBLE_EQ(e.error, 2.0 * (rungs[0].values.price - rungs[1].values.price));
  // A sign change in the last differences: the largest of the last three counts.
  rungs = rungsOf({2, 3, 4, 6}, 10.0, 0.5, 2.0);
  rungs[3].values.price = rungs[2].values.price + 1e-4;
  e = estimateFromRungs(rungs);
  EXPECT_FALSE(e.extrapolated);
  EXPECT_DOUBLE_EQ(e.error, 2.0 * (rungs[0].values.price - rungs[1].values.price));
}

}  // namespace
}  // namespace Tarvik
