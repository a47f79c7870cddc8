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
  // The greeks are extrapolated with the scheme's order 2.
  const double g5 = rungs[2].values.gamma;
  const double g6 = rungs[3].values.gamma;
  EXPECT_NEAR(e.values.gamma, g6 + (g6 - g5) / (1.5 * 1.5 - 1.0), 1e-12);
}

// A space term below second order against a larger time term of the other
// sign: the observed orders exceed 2 and rise (2.11, 2.14), order 2 over-corrects
// (error 2.4e-3) and its estimate (2.0e-3) falls short; the observed orders'
// extrapolation is nearer and its estimate covers it.
TEST(PreciseExtrapolation, RisingOrdersAboveTwoAreFitted) {
  const std::vector<Rung> rungs = rungsOf({4, 6, 8, 12}, 10.0, 0.3, 1.5, -3.0, 2.0);
  const LadderEstimate e = estimateFromRungs(rungs);
  ASSERT_TRUE(e.trusted);
  ASSERT_TRUE(e.extrapolated);
  const double fine = rungs[3].values.price;
  const double orderTwo = fine + (fine - rungs[2].values.price) / (1.5 * 1.5 - 1.0);
  const double trueError = std::fabs(e.values.price - 10.0);
  EXPECT_LT(trueError, 0.5 * std::fabs(orderTwo - 10.0));
  EXPECT_GE(e.error, trueError);
  EXPECT_LE(e.error, 20.0 * trueError);
}

// The band of orders taken as a settled convergence: 1 to 3.5, or 1.6 to 8
// where the orders may exceed 2; outside it the finest price stands.
TEST(PreciseExtrapolation, OrdersInTheBandAreExtrapolated) {
  struct Case {
    double order;
    bool mayExceedTwo, extrapolated;
  };
  for (const Case& c : {Case{0.8, false, false}, Case{1.2, false, true}, Case{1.6, false, true},
                        Case{3.0, false, true}, Case{3.8, false, false}, Case{1.4, true, false},
                        Case{1.7, true, true}, Case{3.5, true, true}}) {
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

// A pure order p is extrapolated with p: the price is the limit and the
// estimate is the change over the order's doubt, a small share of the
// correction, not zero.
TEST(PreciseExtrapolation, TheObservedOrderIsTheExtrapolations) {
  for (const double p : {1.5, 1.65, 2.0, 2.4}) {
    const std::vector<Rung> rungs = rungsOf({6, 8, 12, 16}, 10.0, 0.5, p);
    const LadderEstimate e = estimateFromRungs(rungs);
    ASSERT_TRUE(e.extrapolated) << p;
    EXPECT_NEAR(e.order, p, 1e-6);
    EXPECT_NEAR(e.values.price, 10.0, 1e-9) << p;
    const double correction = std::fabs(e.values.price - rungs[3].values.price);
    EXPECT_GT(e.error, 0.05 * correction) << p;
    EXPECT_LT(e.error, correction) << p;
  }
}

// Orders that disagree by more than 0.5 are not settled, whatever band they lie in.
TEST(PreciseExtrapolation, DisagreeingOrdersAreNotExtrapolated) {
  std::vector<Rung> rungs = rungsOf({4, 6, 8, 12, 16}, 10.0, 0.5, 2.0);
  rungs[4].values.price = 10.0 + (rungs[3].values.price - 10.0) * 0.3;  // a sudden order near 4.2
  rungs[3].values.price = 10.0 + (rungs[2].values.price - 10.0) * 0.6;  // order 1.26 before it
  const std::vector<Rung> last4(rungs.begin() + 1, rungs.end());
  const double o1 = observedOrder(last4[0], last4[1], last4[2]);
  const double o2 = observedOrder(last4[1], last4[2], last4[3]);
  ASSERT_GT(std::fabs(o1 - o2), 0.5);
  const LadderEstimate e = estimateFromRungs(rungs);
  EXPECT_FALSE(e.extrapolated);
  EXPECT_EQ(e.values.price, rungs[4].values.price);
}

// An American's rungs: a second-order trend with an uneven part. Order 2
// always, and the estimate (with half the correction) covers the truth; a
// last difference larger than the one before is no convergence.
TEST(PreciseExtrapolation, WanderingRungsAtTheSchemeOrder) {
  std::vector<Rung> rungs = rungsOf({6, 8, 12, 16, 24}, 10.0, 0.5, 2.0);
  const double wobble[] = {1.0, -1.0, 0.6, -0.6, 0.4};
  for (std::size_t i = 0; i < rungs.size(); ++i) {
    rungs[i].values.price += 0.15 * wobble[i] * 0.5 / (rungs[i].multiple * rungs[i].multiple);
  }
  const LadderEstimate e = estimateAtSchemeOrder(rungs);
  ASSERT_TRUE(e.trusted);
  ASSERT_TRUE(e.extrapolated);
  EXPECT_GE(e.error, std::fabs(e.values.price - 10.0));
  rungs.back().values.price = rungs[3].values.price + 2.0 * (rungs[3].values.price - rungs[2].values.price);
  const LadderEstimate growing = estimateAtSchemeOrder(rungs);
  EXPECT_FALSE(growing.extrapolated);
  EXPECT_EQ(growing.values.price, rungs.back().values.price);
  EXPECT_GE(growing.error, 2.0 * std::fabs(rungs[4].values.price - rungs[3].values.price));
}

// Rungs swinging about their limit, the swing shrinking: the midpoint of the
// last two, twice the last swing as the estimate, which covers the limit.
TEST(PreciseExtrapolation, AlternatingRungsTakeTheMidpoint) {
  std::vector<Rung> rungs = rungsOf({6, 8, 12, 16, 24}, 10.0, 0.0, 2.0);
  const double swing[] = {0.02, -0.012, 0.008, -0.005, 0.003};
  for (std::size_t i = 0; i < rungs.size(); ++i) {
    rungs[i].values.price += swing[i];
  }
  const LadderEstimate e = estimateAtSchemeOrder(rungs);
  ASSERT_TRUE(e.trusted);
  EXPECT_FALSE(e.extrapolated);
  EXPECT_DOUBLE_EQ(e.values.price, 0.5 * (rungs[3].values.price + rungs[4].values.price));
  EXPECT_DOUBLE_EQ(e.error, 2.0 * std::fabs(rungs[4].values.price - rungs[3].values.price));
  EXPECT_GE(e.error, std::fabs(e.values.price - 10.0));
}

TEST(PreciseExtrapolation, WanderingRungsFallBackToTheFinestPrice) {
  // Order 0.7: below the band of a settled convergence.
  std::vector<Rung> rungs = rungsOf({2, 3, 4, 6}, 10.0, 0.5, 0.7);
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
