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
#include "PreciseTestSupport.h"

namespace Tarvik {
namespace {

constexpr std::int64_t workLimit = 50000000;  // the worksheet function's cap

// {S; r; q; T; κ; θ; σ; ρ; v0} with the volatility of variance given.
ModelCase callModel(double sigma) { return {100, 0.05, 0, 1, 2, 0.04, sigma, -0.7, 0.04}; }
const ModelCase blackLimit{100, 0.1, 0.03, 0.5, 2, 0.09, 0, -0.5, 0.09};

// QuantLib's analytic Heston engine for a vanilla (the maturity is a whole
// number of days); the Black-Scholes double-barrier series at √θ for the
// knock-out without volatility of variance (v0 = θ).
double referenceOf(const PricingCase& c) {
  if (c.contract == Contract::knockOutCall) {
    return blackScholesDoubleKnockOutCall(c.model.spot, c.strike, c.model.rate, c.model.dividend,
                                          std::sqrt(c.model.theta), c.model.maturity, c.lower, c.upper);
  }
  return hestonAnalytic(c.model, c.strike, isPut(c));
}

struct Priced {
  double price, error, estimate;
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
  return {report.result.price, error, report.result.error};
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

}  // namespace
}  // namespace Tarvik
