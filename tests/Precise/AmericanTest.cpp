// American calls and puts through X_BrantelPrice's request: the published
// Clarke-Parrott table, and the European price of QuantLib's analytic Heston
// engine as the floor that the early exercise premium stands on.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "PreciseTestSupport.h"
#include "request/PriceWithGreeksRequest.h"
#include "request/RequestRanges.h"

namespace Tarvik {
namespace {

MatrixPtr modelOf(const ModelCase& m) {
  return modelRange({m.spot, m.rate, m.dividend, m.maturity, m.kappa, m.theta, m.sigma, m.rho, m.v0});
}

PriceAndGreeks american(const ModelCase& m, int callPut, double strike, const MatrixPtr& accuracy = nullptr) {
  return priceWithGreeksRequest("American", modelOf(m), accuracy, callPut, strike, 0, 0, 0, StopQuery{});
}

MatrixPtr fixedGrid(int nv, int nx, int nt) {
  MatrixPtr g = makeMatrix(3, 1);
  (*g)(0, 0) = nv;
  (*g)(1, 0) = nx;
  (*g)(2, 0) = nt;
  return g;
}

// Clarke and Parrott's American put, K 10, T 0.25, r 0.1, κ 5, θ 0.16, σ 0.9,
// ρ 0.1, as tabulated by Ikonen and Toivanen, Haentjens and in 't Hout, and
// Fang and Oosterlee (2011).
ModelCase clarkeParrott(double spot, double v0) { return {spot, 0.1, 0, 0.25, 5, 0.16, 0.9, 0.1, v0}; }

TEST(AmericanOptions, ClarkeParrottTableAtTheDefaultAccuracy) {
  struct Row {
    double v0;
    double spot;
    double value;
  };
  const Row table[] = {
      {0.0625, 8, 2.000000},  {0.0625, 9, 1.107621},  {0.0625, 10, 0.520030}, {0.0625, 11, 0.213677},
      {0.0625, 12, 0.082044}, {0.25, 8, 2.078372},    {0.25, 9, 1.333640},    {0.25, 10, 0.795983},
      {0.25, 11, 0.448277},   {0.25, 12, 0.242813},
  };
  for (const Row& row : table) {
    const ModelCase m = clarkeParrott(row.spot, row.v0);
    const PriceAndGreeks r = american(m, 0, 10);
    std::printf("v0 %.4f S %4.1f price %.6f table %.6f error %+.2e estimate %.2e delta %.4f gamma %.4f vega %.4f "
                "theta %.4f grid %d x %d x %d\n",
                row.v0, row.spot, r.price, row.value, r.price - row.value, r.error, r.delta, r.gamma, r.vega, r.theta,
                r.grid.varianceIntervals, r.grid.logSpotIntervals, r.grid.timeSteps);
    EXPECT_NEAR(r.price, row.value, 1e-4) << row.v0 << " " << row.spot;
    EXPECT_LE(r.error, 1e-5 * row.spot);
    EXPECT_GE(r.price, 10 - row.spot);
    // Never below the European put, here the semi-analytic formula's at the same maturity.
    const PriceAndGreeks european = priceWithGreeksRequest("Vanilla", modelOf(m), nullptr, 0, 10, 0, 0, 0,
                                                           StopQuery{}, "analytic");
    EXPECT_GE(r.price, european.price) << row.v0 << " " << row.spot;
    // Deep in the exercise region delta is -1 and gamma 0, up to the differences' rounding.
    EXPECT_GE(r.delta, -1.0 - 1e-3);
    EXPECT_LE(r.delta, 0.0);
    EXPECT_GE(r.gamma, -1e-3);
  }
}

// Against the European: never below it, the call without dividend equal to
// it, and the call's early exercise premium growing with the dividend.
TEST(AmericanOptions, EuropeanFloorCallWithoutDividendAndPremiumGrowingWithTheDividend) {
  const std::vector<std::pair<ModelCase, double>> puts = {
      {{100, 0.05, 0, 1, 2, 0.04, 0.3, -0.7, 0.04}, 100},
      {{100, 0.03, 0.01, quantLibTime(0.5), 1.5, 0.09, 0.6, -0.5, 0.06}, 110},
      {{100, 0.08, 0.02, 2, 3, 0.04, 0.4, 0.2, 0.09}, 90},
  };
  for (const auto& [m, strike] : puts) {
    const double european = hestonAnalytic(m, strike, true);
    const PriceAndGreeks r = american(m, 0, strike);
    std::printf("put K %.0f: American %.6f European %.6f premium %.6f\n", strike, r.price, european, r.price - european);
    EXPECT_GT(r.price, european + 1e-2) << strike;
  }
  const ModelCase noDividend{100, 0.04, 0, 1, 1.5, 0.06, 0.5, -0.6, 0.05};
  for (const double strike : {90.0, 100.0, 115.0}) {
    const double european = hestonAnalytic(noDividend, strike, false);
    EXPECT_NEAR(american(noDividend, 1, strike).price, european, 1e-3) << strike;
  }
  // Where 2κθ < σ² the variance direction converges at about order 1.6 and a
  // call with a large dividend does not reach the default accuracy within the
  // work limit (measured); this model keeps 2κθ ≥ σ².
  ModelCase dividends = noDividend;
  dividends.sigma = 0.3;
  double premium = -2e-3;
  for (const double q : {0.03, 0.06, 0.09}) {
    dividends.dividend = q;
    const double next = american(dividends, 1, 100).price - hestonAnalytic(dividends, 100, false);
    std::printf("call q %.2f: premium %.6f\n", q, next);
    EXPECT_GT(next, premium + 2e-3) << q;
    premium = next;
  }
}

// The order of convergence on the Clarke-Parrott put at spot 10 (v0 0.0625,
// true value 0.5200336): space and time refined together, the differences of
// successive grids shrink by about four (order 2); space alone at a fixed 96
// steps also by about four; time alone on a fine space grid at least by 2.8
// (order 1.5; a plain projection would give 2, order 1).
TEST(AmericanOptions, OrderOfConvergenceInSpaceAndTime) {
  const ModelCase m = clarkeParrott(10, 0.0625);
  std::vector<double> joint;
  for (const int k : {2, 4, 8, 16}) {
    joint.push_back(american(m, 0, 10, fixedGrid(8 * k, 24 * k, 12 * k)).price);
  }
  std::vector<double> space;
  for (const int k : {2, 4, 8, 16}) {
    space.push_back(american(m, 0, 10, fixedGrid(8 * k, 24 * k, 96)).price);
  }
  std::vector<double> time;
  for (const int steps : {12, 24, 48, 96}) {
    time.push_back(american(m, 0, 10, fixedGrid(128, 384, steps)).price);
  }
  for (std::size_t i = 2; i < joint.size(); ++i) {
    const double jointRatio = (joint[i - 1] - joint[i - 2]) / (joint[i] - joint[i - 1]);
    const double spaceRatio = (space[i - 1] - space[i - 2]) / (space[i] - space[i - 1]);
    const double timeRatio = (time[i - 1] - time[i - 2]) / (time[i] - time[i - 1]);
    std::printf("refinement %zu: joint ratio %.2f (order %.2f), space ratio %.2f (order %.2f), time ratio %.2f "
                "(order %.2f)\n",
                i, jointRatio, std::log2(jointRatio), spaceRatio, std::log2(spaceRatio), timeRatio,
                std::log2(timeRatio));
    EXPECT_GT(jointRatio, 3.0);
    EXPECT_LT(jointRatio, 5.5);
    EXPECT_GT(spaceRatio, 3.0);
    EXPECT_LT(spaceRatio, 5.5);
    EXPECT_GT(timeRatio, 2.8);
  }
  EXPECT_NEAR(joint.back(), 0.5200336, 2e-5);
}

}  // namespace
}  // namespace Tarvik
