// The pricing's refusals and its answer for a spot outside the corridor.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "Precise/PrecisePricer.h"
#include "PreciseTestSupport.h"

namespace Tarvik {
namespace {

const ModelCase caseA{100, 0.05, 0, 1, 2, 0.04, 0.3, -0.7, 0.04};

// Returns the message of the runtime error, or a text that contains none of the expected phrases,
// so a pricing that succeeds fails the caller's search. Exceptions of other kinds pass through to
// the test.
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
    // Answers no k times and yes on call k + 1. The count checked below shows that the pricing
    // asked that often and did not ask again after the yes; for k = 40 it takes 41 questions.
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
  // The grid and its three companions, each halved in one direction, nodes
  // times solves (the steps and one more for each pair of implicit-Euler half
  // steps): 101·301·202 + 51·301·202 + 101·151·202 + 101·301·102.
  EXPECT_NE(text.find("the grid is too large: 15423508 node-steps with the three grids of its error estimate "
                      "(50 x 300 x 200, 100 x 150 x 200, 100 x 300 x 100), limit 1000000"),
            std::string::npos)
      << text;
}

TEST(PreciseFailures, FixedGridBelowTheSmallest) {
  for (const GridSize& g : {GridSize{1, 400, 400}, GridSize{40, 3, 100}, GridSize{40, 400, 3}}) {
    const std::string text =
        failureOf({"A", caseA, Contract::call}, fixedGrid(g.varianceIntervals, g.logSpotIntervals, g.timeSteps),
                  StopQuery{}, 500000000);
    EXPECT_NE(text.find("the grid is too small: at least 2 variance intervals, 4 log-spot intervals and 4 time steps"),
              std::string::npos)
        << text;
  }
}

TEST(PreciseFailures, SpotOutsideTheCorridorIsKnockedOut) {
  ModelCase outside = caseA;
  // The barrier values 80 and 120 themselves count as outside, just like 70 and 130.
  for (const double spot : {70.0, 80.0, 120.0, 130.0}) {
    outside.spot = spot;
    const OwnedProduct knockOut = productOf({"KO", outside, Contract::knockOutCall, 100, 80, 120, 2.5});
    const PriceAndGreeks ko = pricePrecise(knockOut.get(), paramsOf(outside), tolerance(1e-3), StopQuery{}, 500000000);
    // The case's last value, 2.5, comes back exactly and does not vary with spot, hence the zero
    // delta. The no-touch below is worth nothing once its corridor is left.
    EXPECT_EQ(ko.price, 2.5);
    EXPECT_EQ(ko.delta, 0.0);
    const OwnedProduct noTouch = productOf({"NT", outside, Contract::noTouch, 100, 80, 120});
    EXPECT_EQ(pricePrecise(noTouch.get(), paramsOf(outside), tolerance(1e-3), StopQuery{}, 500000000).price, 0.0);
  }
}

// Every fixed grid from the smallest up prices that grid, and its estimate
// covers the error in every direction, also where one direction is as coarse
// as allowed and the others fine; on the grids one would use, the estimate is
// under a thousandth of the price.
TEST(PreciseFailures, FixedGridsEstimateTheirErrorInEveryDirection) {
  struct Case {
    GridSize grid;
    bool useful;  // fine enough in every direction for a usable estimate
  };
  const Case cases[] = {{{2, 4, 4}, false},     {{2, 400, 400}, false},  {{40, 400, 4}, false},
                        {{40, 4, 100}, false},  {{40, 8, 100}, false},   {{4, 8, 8}, false},
                        {{8, 24, 12}, false},   {{3, 6, 5}, false},      {{20, 60, 40}, true},
                        {{40, 120, 100}, true}, {{80, 240, 200}, true}};
  const double truth = 10.394218565150;  // the analytic Heston price
  const OwnedProduct product = productOf({"A", caseA, Contract::call});
  for (const Case& c : cases) {
    const GridSize& g = c.grid;
    const PriceAndGreeks r =
        pricePrecise(product.get(), paramsOf(caseA), fixedGrid(g.varianceIntervals, g.logSpotIntervals, g.timeSteps),
                     StopQuery{}, 500000000);
    const double error = std::fabs(r.price - truth);
    std::printf("%4d x %4d x %4d: price %.8f error %.3g estimate %.3g\n", g.varianceIntervals, g.logSpotIntervals,
                g.timeSteps, r.price, error, r.error);
    EXPECT_EQ(r.grid.varianceIntervals, g.varianceIntervals);
    EXPECT_EQ(r.grid.logSpotIntervals, g.logSpotIntervals);
    EXPECT_EQ(r.grid.timeSteps, g.timeSteps);
    EXPECT_GE(r.error, error) << g.varianceIntervals << " x " << g.logSpotIntervals << " x " << g.timeSteps;
    if (c.useful) {
      EXPECT_LE(r.error, 1e-3 * truth);
    }
  }
}

}  // namespace
}  // namespace Tarvik
