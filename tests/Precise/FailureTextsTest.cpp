// The pricing's refusals and its answer for a spot outside the corridor.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "Precise/PrecisePricer.h"
#include "PreciseTestSupport.h"

namespace Tarvik {
namespace {

const ModelCase caseA{100, 0.05, 0, 1, 2, 0.04, 0.3, -0.7, 0.04};

std::string failureOf(const PricingCase& c, const AccuracyGoal& goal, const StopQuery& stop, std::int64_t limit) {
  const OwnedProduct product = productOf(c);
  try {
    pricePrecise(product.get(), paramsOf(c.model), goal, stop, limit);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "no failure";
}

AccuracyGoal tolerance(double t) {
  AccuracyGoal goal;
  goal.tolerance = t;
  return goal;
}

AccuracyGoal fixedGrid(std::int32_t nv, std::int32_t nx, std::int32_t nt) {
  AccuracyGoal goal;
  goal.fixedGrid = true;
  goal.grid = GridSize{nv, nx, nt};
  return goal;
}

TEST(PreciseFailures, InterruptedBetweenTimeSteps) {
  for (const int k : {1, 5, 40}) {
    int calls = 0;
    const StopQuery stop = [&calls, k] { return ++calls > k; };
    const std::string text = failureOf({"A", caseA, Contract::call}, tolerance(1e-3), stop, 500000000);
    EXPECT_NE(text.find("the pricing was interrupted"), std::string::npos) << text;
    EXPECT_EQ(calls, k + 1);
  }
}

TEST(PreciseFailures, AccuracyNotReachedWithinTheWorkLimit) {
  const std::string text = failureOf({"A", caseA, Contract::call}, tolerance(1e-9), StopQuery{}, 3000000);
  EXPECT_NE(text.find("the accuracy asked (1e-09) was not reached within the work limit of 3e+06 node-steps: "
                      "the error estimate is "),
            std::string::npos)
      << text;
  // This case takes 2 time steps a unit: the rungs x2 .. x24 of the 4 x 12 x 2
  // unit take 2.11e6 node-steps (each (4m + 1)(12m + 1) nodes times 2m + 2
  // solves); x32 would pass the limit.
  EXPECT_NE(text.find(" at the grid 96 x 288 x 48"), std::string::npos) << text;
}

TEST(PreciseFailures, FixedGridOverTheLimit) {
  const std::string text = failureOf({"A", caseA, Contract::call}, fixedGrid(100, 300, 200), StopQuery{}, 1000000);
  // The grid and its half-size companion, nodes times solves (the steps and
  // one more for each pair of implicit-Euler half steps): 101·301·202 + 51·151·102.
  EXPECT_NE(text.find("the grid is too large: 6926504 node-steps, limit 1000000"), std::string::npos) << text;
}

TEST(PreciseFailures, SpotOutsideTheCorridorIsKnockedOut) {
  ModelCase outside = caseA;
  for (const double spot : {70.0, 80.0, 120.0, 130.0}) {
    outside.spot = spot;
    const OwnedProduct knockOut = productOf({"KO", outside, Contract::knockOutCall, 100, 80, 120, 2.5});
    const PriceAndGreeks ko = pricePrecise(knockOut.get(), paramsOf(outside), tolerance(1e-3), StopQuery{}, 500000000);
    EXPECT_EQ(ko.price, 2.5);
    EXPECT_EQ(ko.delta, 0.0);
    const OwnedProduct noTouch = productOf({"NT", outside, Contract::noTouch, 100, 80, 120});
    EXPECT_EQ(pricePrecise(noTouch.get(), paramsOf(outside), tolerance(1e-3), StopQuery{}, 500000000).price, 0.0);
  }
}

TEST(PreciseFailures, FixedGridPricesThatGridWithAnEstimate) {
  const OwnedProduct product = productOf({"A", caseA, Contract::call});
  const PriceAndGreeks r = pricePrecise(product.get(), paramsOf(caseA), fixedGrid(20, 60, 40), StopQuery{}, 500000000);
  EXPECT_EQ(r.grid.varianceIntervals, 20);
  EXPECT_EQ(r.grid.logSpotIntervals, 60);
  EXPECT_EQ(r.grid.timeSteps, 40);
  const double error = std::fabs(r.price - 10.394218565150);
  EXPECT_LT(error, 1e-2);
  EXPECT_GE(r.error, error);
  EXPECT_LE(r.error, 20.0 * error);
}

}  // namespace
}  // namespace Tarvik
