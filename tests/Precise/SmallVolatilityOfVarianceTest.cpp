// Where the variance has next to no volatility of its own (2κθ/σ² in the
// thousands, or σ = 0): the ladder at the default accuracy (1e-5 × spot) meets
// independent references, with estimates that cover the errors, and put and
// call keep their parity.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "../request/ReferencePrices.h"
#include "Precise/AccuracyLadder.h"
#include "QuantLibReference.h"
#include "PreciseTestSupport.h"

namespace Tarvik {
namespace {

constexpr std::int64_t workLimit = 50000000;  // the worksheet function's cap

// {S; r; q; T; κ; θ; σ; ρ; v0} with the volatility of variance given.
ModelCase callModel(double sigma) { return {100, 0.05, 0, 1, 2, 0.04, sigma, -0.7, 0.04}; }
const ModelCase blackLimit{100, 0.1, 0.03, 0.5, 2, 0.09, 0, -0.5, 0.09};

// QuantLib's analytic Heston engine for a vanilla (the maturity is a whole
// number of days); the Black-Scholes double-barrier series at √θ for the
// knock-out call without volatility of variance (v0 = θ), QuantLib's analytic
// double-barrier engines at √θ for the knock-out put and the no-touch.
double referenceOf(const PricingCase& c) {
  if (c.contract == Contract::knockOutPut) {
    return blackDoubleKnockOut(c.model, std::sqrt(c.model.theta), c.strike, true, c.lower, c.upper);
  }
  if (c.contract == Contract::noTouch) {
    return blackDoubleNoTouch(c.model, std::sqrt(c.model.theta), c.lower, c.upper);
  }
  if (c.contract == Contract::knockOutCall) {
    return blackScholesDoubleKnockOutCall(c.model.spot, c.strike, c.model.rate, c.model.dividend,
                                          std::sqrt(c.model.theta), c.model.maturity, c.lower, c.upper);
  }
  return hestonAnalytic(c.model, c.strike, isPut(c));
}

struct Priced {
  double price, error, estimate;
  PriceAndGreeks result;
};

Priced priceAndCheck(const PricingCase& c, double tolerance) {
  const OwnedProduct product = productOf(c);
  const LadderReport report = priceToTolerance(product.get(), paramsOf(c.model), tolerance, StopQuery{}, workLimit);
  const double truth = referenceOf(c);
  const double error = report.result.price - truth;
  std::printf("%-26s tolerance %.0e: price %.8f true %.8f error %+.2e estimate %.2e grid %d x %d x %d\n",
              c.name.c_str(), tolerance, report.result.price, truth, error, report.result.error,
              report.result.grid.varianceIntervals, report.result.grid.logSpotIntervals, report.result.grid.timeSteps);
  EXPECT_LE(std::fabs(error), tolerance) << c.name;
  EXPECT_GE(report.result.error, std::fabs(error)) << c.name;
  return {report.result.price, error, report.result.error, report.result};
}

TEST(PreciseSmallVolatilityOfVariance, VanillasMeetTheReferenceAndParity) {
  for (const double sigma : {0.003, 0.005, 0.01}) {
    const ModelCase m = callModel(sigma);
    const std::string name = "sigma " + std::to_string(sigma).substr(0, 5);
    const Priced call = priceAndCheck({name + " call", m, Contract::call}, 1e-3);
    const Priced put = priceAndCheck({name + " put", m, Contract::put}, 1e-3);
    const double parity = m.spot * std::exp(-m.dividend * m.maturity) - 100.0 * std::exp(-m.rate * m.maturity);
    EXPECT_LE(std::fabs(call.price - put.price - parity), call.estimate + put.estimate) << name;
  }
}

// The stop is safe at other accuracies too: each tolerance stops on another rung.
TEST(PreciseSmallVolatilityOfVariance, BlackScholesLimitKnockOutAtSeveralAccuracies) {
  for (const double strike : {90.0, 100.0}) {
    const PricingCase c{"knock-out 70/150 K " + std::to_string(static_cast<int>(strike)), blackLimit,
                        Contract::knockOutCall, strike, 70, 150};
    for (const double tolerance : {1e-2, 3e-3, 1e-3, 3e-4}) {
      priceAndCheck(c, tolerance);
    }
  }
}

// The price benchmark's Black-Scholes-limit cases: σ 1e-4 and v0 = θ, so the
// variance stays at θ. The ladder prices them with a variance diffusion of the
// grid's scale; without it the 1e-4 ones ran into the work limit. Delta, gamma
// and theta against central differences of the reference (spot ±1 %,
// maturity ±1 day).
TEST(PreciseSmallVolatilityOfVariance, BlackScholesLimitBarriersOfTheBenchmark) {
  const ModelCase m{100, 0.05, 0, 1, 2, 0.04, 1e-4, 0, 0.04};
  const PricingCase cases[] = {
      {"knock-out call 80/120", m, Contract::knockOutCall, 100, 80, 120},
      {"knock-out put 80/120", m, Contract::knockOutPut, 100, 80, 120},
      {"no-touch 85/115", m, Contract::noTouch, 100, 85, 115},
  };
  for (const PricingCase& c : cases) {
    for (const double tolerance : {1e-3, 1e-4}) {
      const PriceAndGreeks r = priceAndCheck(c, tolerance).result;
      PricingCase up = c;
      PricingCase down = c;
      up.model.spot = 1.01 * m.spot;
      down.model.spot = 0.99 * m.spot;
      const double p0 = referenceOf(c);
      const double pu = referenceOf(up);
      const double pd = referenceOf(down);
      const double hs = 0.01 * m.spot;
      const double gamma = (pu - 2.0 * p0 + pd) / (hs * hs);
      EXPECT_NEAR(r.delta, (pu - pd) / (2.0 * hs), 1e-3) << c.name;
      EXPECT_NEAR(r.gamma, gamma, 1.5e-2 * std::fabs(gamma)) << c.name;
      up = c;
      down = c;
      up.model.maturity += 1.0 / 365.0;
      down.model.maturity -= 1.0 / 365.0;
      const double theta = -(referenceOf(up) - referenceOf(down)) / (2.0 / 365.0);
      EXPECT_NEAR(r.theta, theta, 2e-3 * std::fabs(theta)) << c.name;
    }
  }
}

// Black-Scholes at the variance the path accumulates, θT + (v0 - θ)(1 - e^(-κT))/κ:
// the price of a vanilla without volatility of variance.
double blackAlongThePath(const ModelCase& m, double strike, bool put) {
  const double T = m.maturity;
  const double w = m.theta * T + (m.v0 - m.theta) * -std::expm1(-m.kappa * T) / m.kappa;
  const double forward = m.spot * std::exp((m.rate - m.dividend) * T);
  const double d1 = (std::log(forward / strike) + 0.5 * w) / std::sqrt(w);
  const double d2 = d1 - std::sqrt(w);
  auto n = [](double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); };
  const double call = std::exp(-m.rate * T) * (forward * n(d1) - strike * n(d2));
  return put ? call - std::exp(-m.rate * T) * (forward - strike) : call;
}

// The vega ∂V/∂√v0 where v0 is not θ (the variance then moves along its path)
// against central differences of that formula; the price within the tolerance.
TEST(PreciseSmallVolatilityOfVariance, VegaAlongTheVariancePath) {
  for (const double v0 : {0.02, 0.09}) {
    const ModelCase m{100, 0.05, 0.01, 1, 2, 0.04, 1e-4, 0, v0};
    for (const bool put : {false, true}) {
      const PricingCase c{put ? "put" : "call", m, put ? Contract::put : Contract::call, 100};
      const OwnedProduct product = productOf(c);
      const LadderReport report = priceToTolerance(product.get(), paramsOf(m), 1e-4, StopQuery{}, workLimit);
      const double truth = blackAlongThePath(m, 100, put);
      ModelCase up = m;
      ModelCase down = m;
      const double h = 1e-4;
      up.v0 = (std::sqrt(v0) + h) * (std::sqrt(v0) + h);
      down.v0 = (std::sqrt(v0) - h) * (std::sqrt(v0) - h);
      const double vega = (blackAlongThePath(up, 100, put) - blackAlongThePath(down, 100, put)) / (2.0 * h);
      std::printf("v0 %.2f %s: price %.8f true %.8f estimate %.2e vega %.5f / %.5f\n", v0, c.name.c_str(),
                  report.result.price, truth, report.result.error, report.result.vega, vega);
      EXPECT_LE(std::fabs(report.result.price - truth), std::min(report.result.error, 1e-4)) << c.name << v0;
      EXPECT_NEAR(report.result.vega, vega, 3e-3 * std::fabs(vega)) << c.name << v0;
    }
  }
}

}  // namespace
}  // namespace Tarvik
