// The scheme's price and error estimate on the models a market gives: a
// calibrated DAX fit (σ 3.4, 2κθ/σ² 0.21), a steep short-dated skew, a slow
// Feller-violating model, σ 4; and Americans in the Black-Scholes limit, where
// the one-factor problem prices them, against Leisen-Reimer trees.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "QuantLibReference.h"
#include "request/PriceWithGreeksRequest.h"
#include "request/RequestRanges.h"

namespace Tarvik {
namespace {

MatrixPtr modelOf(const ModelCase& m) {
  return modelRange({m.spot, m.rate, m.dividend, m.maturity, m.kappa, m.theta, m.sigma, m.rho, m.v0});
}

ModelCase dax(double days) {
  return {4468.17, 0.038608379888268082, 0, days / 365.0, 15.662715431858652, 0.07459125644988207,
          3.361922859112064, -0.511491008162624, 0.19566125770202294};
}

// Every row within the accuracy asked (1e-5 of the spot, the default) and
// within its own estimate, against QuantLib's analytic engine. The first row
// is the fit's call that was 0.180 off with an estimate of 0.033.
TEST(PreciseMarketModels, SchemeVanillasMeetTheirEstimates) {
  struct Row {
    const char* name;
    ModelCase model;
    double strike;
    bool put;
  };
  const std::vector<Row> rows = {
      {"DAX fit, 525 days, K 5000", dax(525), 5000, false},
      {"DAX fit, 42 days, K 0.9 spot", dax(42), 4021.35, true},
      {"DAX fit, 343 days, at the money", dax(343), 4468.17, false},
      {"steep skew, 7 days", {100, 0.03, 0, 7 / 365.0, 3, 0.09, 2.0, -0.9, 0.06}, 100, false},
      {"slow, 2κθ/σ² 0.05, 1 year", {100, 0.02, 0, 1, 0.3, 0.12, 1.2, -0.6, 0.08}, 100, false},
      {"σ 4, κ 20, 1 year", {100, 0.03, 0.01, 1, 20, 0.08, 4.0, -0.7, 0.08}, 90, true},
      // A v0 within the variance grid's key tolerance of 0 (it used to fail
      // with "a key point is not on the grid").
      {"v0 1e-11", {100, 0.05, 0, 1, 2, 0.04, 0.3, -0.7, 1e-11}, 100, false},
  };
  for (const Row& r : rows) {
    const PriceAndGreeks p = priceWithGreeksRequest("Vanilla", modelOf(r.model), nullptr, r.put ? 0 : 1, r.strike, 0,
                                                    0, 0, StopQuery{}, "pde");
    const double truth = hestonAnalytic(r.model, r.strike, r.put);
    const double error = std::fabs(p.price - truth);
    std::printf("%-32s price %.6f true %.6f error %.2e estimate %.2e grid %d x %d x %d\n", r.name, p.price, truth,
                error, p.error, p.grid.varianceIntervals, p.grid.logSpotIntervals, p.grid.timeSteps);
    EXPECT_LE(error, 1e-5 * r.model.spot) << r.name;
    EXPECT_GE(p.error, error) << r.name;
  }
}

// σ 0, v0 = θ = 0.04, r 0.05, q 0.02. References: QuantLib's Leisen-Reimer
// trees of 20,001 and 40,001 steps extrapolated in 1/n (their change is the
// uncertainty), which QuantLib's Black-Scholes finite differences confirm
// (the 5-year put: 11.64609 by both). Before the one-factor pricing, K 110,
// the 5-year put, the call and the 3-month put were refused after 13 s and
// K 100 was 1.24e-3 off.
TEST(PreciseMarketModels, BlackScholesLimitAmericansAgainstTrees) {
  struct Row {
    double maturity, strike, dividend;
    bool put;
    double tree, uncertainty;
  };
  const std::vector<Row> rows = {
      {1, 90, 0.02, true, 2.8216109, 1.1e-4},    {1, 100, 0.02, true, 6.6606863, 1.4e-4},
      {1, 110, 0.02, true, 12.612043, 1.3e-4},   {5, 100, 0.02, true, 11.64609, 4.4e-5},
      {1, 100, 0.05, false, 7.6626093, 1.8e-4},  {0.25, 100, 0.02, true, 3.6551024, 1.8e-6},
  };
  for (const Row& r : rows) {
    const ModelCase m{100, 0.05, r.dividend, r.maturity, 2, 0.04, 0, -0.5, 0.04};
    const PriceAndGreeks p =
        priceWithGreeksRequest("American", modelOf(m), nullptr, r.put ? 0 : 1, r.strike, 0, 0, 0, StopQuery{});
    const double error = std::fabs(p.price - r.tree);
    std::printf("T %.2f K %.0f %s price %.7f tree %.7f error %.2e estimate %.2e delta %.4f vega %.4f\n", r.maturity,
                r.strike, r.put ? "put" : "call", p.price, r.tree, error, p.error, p.delta, p.vega);
    EXPECT_LE(error, 1e-3) << r.maturity << " " << r.strike;
    EXPECT_LE(error, p.error + r.uncertainty) << r.maturity << " " << r.strike;
    // The greeks of the one-factor problem: delta between the put's -1 and 0
    // (the call's 0 and 1), vega positive.
    EXPECT_GT(p.delta * (r.put ? -1.0 : 1.0), 0.0);
    EXPECT_LT(std::fabs(p.delta), 1.0);
    EXPECT_GT(p.vega, 0.0);
  }
}

// The 5-year put of the issue was refused even at 0.01 (its estimate 0.036 on
// the finest grid) although its fixed-grid prices were near the truth. The
// reference: QuantLib's premium (American - European on its own grids,
// extrapolated) on the formula's European, 13.272122 ± 1.1e-3; QuantLib's
// plain extrapolated ladder gave 13.2729.
TEST(PreciseMarketModels, FiveYearAmericanPutPrices) {
  const ModelCase m{80, 0.05, 0.02, 5, 1, 0.04, 0.4, -0.6, 0.03};
  for (const double accuracy : {1e-2, 0.0}) {
    MatrixPtr a;
    if (accuracy > 0.0) {
      a = makeMatrix(1, 1);
      (*a)(0, 0) = accuracy;
    }
    const PriceAndGreeks p = priceWithGreeksRequest("American", modelOf(m), a, 0, 90, 0, 0, 0, StopQuery{});
    const double asked = accuracy > 0.0 ? accuracy : 1e-5 * m.spot;
    std::printf("accuracy %.4g price %.6f estimate %.2e\n", asked, p.price, p.error);
    EXPECT_LE(p.error, asked);
    EXPECT_NEAR(p.price, 13.272122, asked + 1.1e-3);
  }
}

// A call on a stock that pays nothing is never exercised early: it is the
// European, here the formula's under "auto" and the scheme's vanilla under
// "pde". On the model a flat 500 % surface fits to, the American ladder was
// refused (estimate 5.21 for an accuracy of 0.0447); the scheme cannot price
// even that model's European, so only the desk model tries "pde".
TEST(PreciseMarketModels, AmericanCallWithoutDividendIsTheEuropean) {
  const ModelCase flat{4468.17, 0.035, 0, 1, 3.187, 25, 1.262, -0.5, 24.98};
  const ModelCase desk{100, 0.05, 0, 1, 2, 0.04, 0.3, -0.7, 0.04};
  for (const ModelCase& m : {flat, desk}) {
    const double european = hestonAnalytic(m, m.spot, false);
    const PriceAndGreeks automatic =
        priceWithGreeksRequest("American", modelOf(m), nullptr, 1, m.spot, 0, 0, 0, StopQuery{});
    EXPECT_NEAR(automatic.price, european, 1e-9 * m.spot);
    EXPECT_TRUE(automatic.formula);
    if (m.v0 > 1.0) {
      continue;
    }
    const PriceAndGreeks scheme =
        priceWithGreeksRequest("American", modelOf(m), nullptr, 1, m.spot, 0, 0, 0, StopQuery{}, "pde");
    EXPECT_FALSE(scheme.formula);
    EXPECT_LE(std::fabs(scheme.price - european), std::min(scheme.error, 1e-5 * m.spot));
  }
}

}  // namespace
}  // namespace Tarvik
