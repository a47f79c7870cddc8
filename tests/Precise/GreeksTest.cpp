// Greeks from the priced solution against central differences of QuantLib's
// analytic Heston price.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "Precise/PrecisePricer.h"
#include "PreciseTestSupport.h"

namespace Tarvik {
namespace {

struct GreeksCase {
  PricingCase pricing;
};

// Tolerances from the measured differences on these cases at the default
// accuracy (largest seen: delta 3e-4, gamma 0.6 %, vega 5e-5 and theta 2e-5
// relative), with room for a factor of about two to three: the greeks are
// three-point differences at the read-off node, second order like the price but
// not covered by its error estimate.
constexpr double deltaTolerance = 1e-3;    // absolute
constexpr double gammaTolerance = 1.5e-2;  // relative
constexpr double vegaTolerance = 3e-3;     // relative
constexpr double thetaTolerance = 2e-3;    // relative

TEST(PreciseGreeks, MatchAnalyticDifferences) {
  const GreeksCase cases[] = {
      {{"A call", {100, 0.05, 0, 1, 2, 0.04, 0.3, -0.7, 0.04}, Contract::call}},
      {{"A put K 90", {100, 0.05, 0, 1, 2, 0.04, 0.3, -0.7, 0.04}, Contract::put, 90}},
      {{"C put v0 0.04", {100, 0.0507, 0.0469, 3, 0.6067, 0.0707, 0.2928, -0.7571, 0.04}, Contract::put}},
      {{"D call K 110", {100, 0.0507, 0.0469, quantLibTime(0.25), 2.5, 0.06, 0.5, -0.1, 0.06}, Contract::call, 110}},
      {{"B call spot 80", {80, 0.01, 0.04, 1, 3, 0.12, 0.04, 0.6, 0.12}, Contract::call}},
  };
  for (const GreeksCase& c : cases) {
    AccuracyGoal goal;
    goal.tolerance = 1e-5 * c.pricing.model.spot;
    const OwnedProduct product = productOf(c.pricing);
    const PriceAndGreeks r = pricePrecise(product.get(), paramsOf(c.pricing.model), goal, StopQuery{}, 500000000);
    const AnalyticGreeks g = hestonAnalyticGreeks(c.pricing.model, c.pricing.strike, isPut(c.pricing));
    std::printf("%-16s delta %.6f / %.6f  gamma %.7f / %.7f  vega %.5f / %.5f  theta %.5f / %.5f\n",
                c.pricing.name.c_str(), r.delta, g.delta, r.gamma, g.gamma, r.vega, g.vega, r.theta, g.theta);
    EXPECT_NEAR(r.delta, g.delta, deltaTolerance) << c.pricing.name;
    EXPECT_NEAR(r.gamma, g.gamma, gammaTolerance * std::fabs(g.gamma)) << c.pricing.name;
    EXPECT_NEAR(r.vega, g.vega, vegaTolerance * std::fabs(g.vega)) << c.pricing.name;
    EXPECT_NEAR(r.theta, g.theta, thetaTolerance * std::fabs(g.theta)) << c.pricing.name;
  }
}

}  // namespace
}  // namespace Tarvik
