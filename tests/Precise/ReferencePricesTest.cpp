// Prices to the accuracy asked against independent references, with the error
// estimates checked against the true errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "Precise/AccuracyLadder.h"
#include "PreciseTestSupport.h"

namespace Tarvik {
namespace {

constexpr std::int64_t workLimit = 500000000;

struct ReferenceCase {
  PricingCase pricing;
  // NaN: from QuantLib, the analytic Heston engine for a vanilla, the analytic
  // Black-Scholes double-barrier engines for a barrier product without
  // volatility of variance (v0 = θ, so the variance stays at θ).
  double truePrice;
};

double referenceOf(const ReferenceCase& c) {
  if (!std::isnan(c.truePrice)) {
    return c.truePrice;
  }
  const PricingCase& p = c.pricing;
  switch (p.contract) {
    case Contract::call:
    case Contract::put:
      return hestonAnalytic(p.model, p.strike, isPut(p));
    case Contract::knockOutCall:
    case Contract::knockOutPut:
      return blackDoubleKnockOut(p.model, std::sqrt(p.model.theta), p.strike, isPut(p), p.lower, p.upper);
    case Contract::noTouch:
      return blackDoubleNoTouch(p.model, std::sqrt(p.model.theta), p.lower, p.upper);
  }
  return std::nan("");
}

struct Outcome {
  std::string name;
  double error;
  double estimate;
};

// Prices every case at tolerance 1e-5 × spot, checks the error and logs the
// rungs and observed orders; returns the errors and estimates.
std::vector<Outcome> priceAll(const std::vector<ReferenceCase>& cases) {
  std::vector<Outcome> outcomes;
  for (const ReferenceCase& c : cases) {
    const double tolerance = 1e-5 * c.pricing.model.spot;
    const OwnedProduct product = productOf(c.pricing);
    const LadderReport report =
        priceToTolerance(product.get(), paramsOf(c.pricing.model), tolerance, StopQuery{}, workLimit);
    const double truth = referenceOf(c);
    const double error = report.result.price - truth;
    std::printf("%-28s price %.8f true %.8f error %+.2e estimate %.2e grid %d x %d x %d order %.2f%s\n",
                c.pricing.name.c_str(), report.result.price, truth, error, report.result.error,
                report.result.grid.varianceIntervals, report.result.grid.logSpotIntervals, report.result.grid.timeSteps,
                report.estimate.order, report.estimate.extrapolated ? " extrapolated" : "");
    for (std::size_t i = 0; i < report.rungs.size(); ++i) {
      std::printf("    rung x%-3d price %.8f", report.rungs[i].multiple, report.rungs[i].values.price);
      if (i >= 2) {
        std::printf(" observed order %.2f", observedOrder(report.rungs[i - 2], report.rungs[i - 1], report.rungs[i]));
      }
      std::printf("\n");
    }
    EXPECT_LE(std::fabs(error), tolerance) << c.pricing.name;
    outcomes.push_back(Outcome{c.pricing.name, std::fabs(error), report.result.error});
  }
  return outcomes;
}

// The estimate is at least the true error on nine cases in ten, and at most
// twenty times it on four in five (where the rungs' order is 2.00 the
// extrapolation is all but exact, and the estimate, which keeps the order's
// doubt, is then 30 to 180 times the error).
void checkEstimates(const std::vector<Outcome>& outcomes) {
  std::size_t below = 0;
  std::size_t farAbove = 0;
  for (const Outcome& o : outcomes) {
    if (o.estimate < o.error) {
      ++below;
      std::printf("estimate below the error: %s\n", o.name.c_str());
    }
    if (o.estimate > 20.0 * o.error) {
      ++farAbove;
      std::printf("estimate above twenty times the error: %s\n", o.name.c_str());
    }
  }
  const double n = static_cast<double>(outcomes.size());
  EXPECT_LE(static_cast<double>(below), 0.1 * n);
  EXPECT_LE(static_cast<double>(farAbove), 0.2 * n);
}

const double fromQuantLib = std::nan("");

// Model {S; r; q; T; κ; θ; σ; ρ; v0}.
const std::vector<ReferenceCase> publishedCases = {
    {{"Lewis K100 call", {100, 0.01, 0.02, 1, 4, 0.25, 1, -0.5, 0.04}, Contract::call}, 16.070154917028834},
    {{"Fang-Oosterlee K100 call", {100, 0, 0, 1, 1.5768, 0.0398, 0.5751, -0.5711, 0.0175}, Contract::call},
     5.785155450},
    {{"A v0 0.04 call", {100, 0.025, 0, 1, 1.5, 0.04, 0.3, -0.9, 0.04}, Contract::call}, fromQuantLib},
    {{"B v0 theta call", {100, 0.01, 0.04, 1, 3, 0.12, 0.04, 0.6, 0.12}, Contract::call}, fromQuantLib},
    {{"B v0 0.04 put", {100, 0.01, 0.04, 1, 3, 0.12, 0.04, 0.6, 0.04}, Contract::put}, fromQuantLib},
    {{"C v0 theta call", {100, 0.0507, 0.0469, 3, 0.6067, 0.0707, 0.2928, -0.7571, 0.0707}, Contract::call},
     fromQuantLib},
    {{"C v0 0.04 put", {100, 0.0507, 0.0469, 3, 0.6067, 0.0707, 0.2928, -0.7571, 0.04}, Contract::put}, fromQuantLib},
    {{"D v0 theta call", {100, 0.0507, 0.0469, quantLibTime(0.25), 2.5, 0.06, 0.5, -0.1, 0.06}, Contract::call},
     fromQuantLib},
    {{"D v0 0.04 call", {100, 0.0507, 0.0469, quantLibTime(0.25), 2.5, 0.06, 0.5, -0.1, 0.04}, Contract::call},
     fromQuantLib},
    {{"ATM call rho -0.7", {100, 0.05, 0, 1, 2, 0.04, 0.3, -0.7, 0.04}, Contract::call}, 10.394218565150},
    {{"v0 0.25 call", {100, 0.03, 0, 2, 5, 0.04, 0.5, -0.7, 0.25}, Contract::call}, 16.399081514158},
    {{"knock-out 80/120 call", {100, 0.05, 0, 1, 2, 0.04, 0.3, -0.7, 0.04}, Contract::knockOutCall, 100, 80, 120},
     1.86976},
    {{"no-touch 80/120", {100, 0.05, 0, 1, 2, 0.04, 0.3, -0.7, 0.04}, Contract::noTouch, 100, 80, 120}, 0.35506},
    {{"Black knock-out 80/120 call", {100, 0.05, 0, 1, 2, 0.04, 0, -0.7, 0.04}, Contract::knockOutCall, 100, 80, 120},
     fromQuantLib},
    {{"Black knock-out 70/125 put", {100, 0.03, 0.01, 1, 1, 0.09, 0, 0.3, 0.09}, Contract::knockOutPut, 105, 70, 125},
     fromQuantLib},
    {{"Black no-touch 80/120", {100, 0.05, 0, 1, 2, 0.04, 0, -0.7, 0.04}, Contract::noTouch, 100, 80, 120},
     fromQuantLib},
    {{"Black no-touch 90/115 spot 95",
      {95, 0.02, 0.03, quantLibTime(0.5), 3, 0.0225, 0, 0, 0.0225},
      Contract::noTouch,
      100,
      90,
      115},
     fromQuantLib},
};

// A desk's range: maturities from five weeks to ten years, volatility of
// variance up to 1.5 (and 2κθ/σ² down to 0.07), correlation from -0.95 to +0.5,
// v0 from 0.01 to 0.25 with θ far below and far above it, strikes from 70 % to
// 130 % of the spot, spots from 20 to 1000; against QuantLib's analytic engine.
// Maturities are whole days (quantLibTime) so that both sides price the same
// contract. Last the hard regimes: long maturities, large volatility of
// variance, v0 far below and far above θ.
const std::vector<ReferenceCase> sweepCases = {
    {{"T 0.1 ATM call", {100, 0.02, 0, quantLibTime(0.1), 2, 0.04, 0.5, -0.7, 0.04}, Contract::call}, fromQuantLib},
    {{"T 0.1 K 90 put", {100, 0.02, 0, quantLibTime(0.1), 3, 0.04, 0.8, -0.8, 0.09}, Contract::put, 90}, fromQuantLib},
    {{"S 50 K 55 v0 0.01 theta 0.09",
      {50, 0.03, 0.01, quantLibTime(0.25), 1, 0.09, 0.4, -0.5, 0.01},
      Contract::call,
      55},
     fromQuantLib},
    {{"S 250 K 175 put sigma 1", {250, 0.05, 0.02, quantLibTime(0.5), 2, 0.04, 1.0, -0.9, 0.16}, Contract::put, 175},
     fromQuantLib},
    {{"K 130 call rho +0.3", {100, 0.03, 0, 1, 1.5, 0.16, 0.6, 0.3, 0.04}, Contract::call, 130}, fromQuantLib},
    {{"v0 0.25 theta 0.02 K 80 put", {100, 0.01, 0, 2, 4, 0.02, 0.7, -0.6, 0.25}, Contract::put, 80}, fromQuantLib},
    {{"S 1000 T 3 sigma 1.2", {1000, 0.04, 0.03, 3, 0.8, 0.06, 1.2, -0.75, 0.06}, Contract::call, 1000}, fromQuantLib},
    {{"T 5 rho -0.95 K 120", {100, 0.02, 0, 5, 0.5, 0.1, 0.5, -0.95, 0.02}, Contract::call, 120}, fromQuantLib},
    {{"T 10 K 70 put", {100, 0.03, 0.01, 10, 1, 0.05, 0.3, -0.3, 0.05}, Contract::put, 70}, fromQuantLib},
    {{"S 20 K 26 sigma 1.5 rho +0.5", {20, 0.01, 0, 1, 2, 0.25, 1.5, 0.5, 0.01}, Contract::call, 26}, fromQuantLib},
    {{"sigma 1.5 v0 theta 0.25 put", {100, 0.05, 0.05, quantLibTime(0.5), 5, 0.25, 1.5, -0.5, 0.25}, Contract::put},
     fromQuantLib},
    {{"T 7 theta 0.01 v0 0.09", {100, 0.02, 0.01, 7, 0.3, 0.01, 0.2, -0.5, 0.09}, Contract::call}, fromQuantLib},
    {{"S 80 K 96 put rho -0.85", {80, 0.04, 0.02, quantLibTime(1.5), 2.5, 0.05, 0.9, -0.85, 0.12}, Contract::put, 96},
     fromQuantLib},
    {{"r q 0 theta 0.3 K 110", {100, 0, 0, quantLibTime(0.75), 1.2, 0.3, 0.8, -0.4, 0.05}, Contract::call, 110},
     fromQuantLib},
    {{"S 40 K 30 T 4 rho +0.1", {40, 0.06, 0, 4, 1, 0.04, 0.4, 0.1, 0.2}, Contract::call, 30}, fromQuantLib},
    {{"q above r K 95 put kappa 6", {100, 0.03, 0.05, quantLibTime(0.25), 6, 0.02, 0.3, -0.2, 0.15}, Contract::put, 95},
     fromQuantLib},
    // The regimes where the scheme needs its finest grids.
    {{"3-year put sigma 1.2, 2 kappa theta/sigma^2 0.06", {100, 0.05, 0.02, 3, 0.5, 0.09, 1.2, -0.6, 0.05}, Contract::put},
     fromQuantLib},
    {{"5-year call sigma 1, rho -0.8", {100, 0.03, 0, 5, 1.5, 0.06, 1.0, -0.8, 0.06}, Contract::call}, fromQuantLib},
    {{"10-year call", {100, 0.03, 0.01, 10, 1, 0.05, 0.5, -0.6, 0.05}, Contract::call}, fromQuantLib},
    {{"1-year put sigma 1.5, rho -0.95, v0 << theta", {100, 0.02, 0, 1, 3, 0.16, 1.5, -0.95, 0.01}, Contract::put},
     fromQuantLib},
    {{"5-year call kappa T 25, v0 >> theta", {100, 0.02, 0, 5, 5, 0.02, 0.5, -0.6, 0.3}, Contract::call}, fromQuantLib},
};

// Every case within the accuracy asked; the estimates judged over all of them.
TEST(PreciseReferencePrices, PublishedCasesAndDeskSweep) {
  std::vector<Outcome> outcomes = priceAll(publishedCases);
  const std::vector<Outcome> sweep = priceAll(sweepCases);
  outcomes.insert(outcomes.end(), sweep.begin(), sweep.end());
  checkEstimates(outcomes);
}

// The variance grid's peak at 0 follows the variance's mean over the option's
// life (v0 far above θ with κT large: the variance falls to θ early and lives
// there) and narrows where 2κθ < σ² (the variance often nears 0): these calls
// and this put reach the accuracy within their estimates on grids of at most
// 64 or 48 variance intervals (the put 96: its estimate keeps the doubt of
// its observed order, 1.94). With the peak as wide as v0's peak they needed
// 128 x 384 x 64, 64 x 192 x 64, 96 x 288 x 48 and 96 x 288 x 48. The 5-year
// σ 1 call's rungs show orders above 2 that rise (a space error below second
// order cancelling a time error of the other sign): with the order-2
// extrapolation alone, which over-corrects there, it needed 64 x 192 x 32.
TEST(PreciseReferencePrices, HardRegimesOnModestGrids) {
  struct CoarseCase {
    ReferenceCase reference;
    std::int32_t mostVarianceIntervals;
  };
  const std::vector<CoarseCase> cases = {
      {{{"5-year call kappa T 25, v0 >> theta", {100, 0.02, 0, 5, 5, 0.02, 0.5, -0.6, 0.3}, Contract::call},
        fromQuantLib},
       64},
      {{{"T 7 theta 0.01 v0 0.09", {100, 0.02, 0.01, 7, 0.3, 0.01, 0.2, -0.5, 0.09}, Contract::call}, fromQuantLib},
       48},
      {{{"3-year put sigma 1.2", {100, 0.05, 0.02, 3, 0.5, 0.09, 1.2, -0.6, 0.05}, Contract::put}, fromQuantLib}, 96},
      {{{"10-year call", {100, 0.03, 0.01, 10, 1, 0.05, 0.5, -0.6, 0.05}, Contract::call}, fromQuantLib}, 64},
      {{{"5-year call sigma 1, rho -0.8", {100, 0.03, 0, 5, 1.5, 0.06, 1.0, -0.8, 0.06}, Contract::call},
        fromQuantLib},
       48},
  };
  for (const CoarseCase& c : cases) {
    const PricingCase& p = c.reference.pricing;
    const double tolerance = 1e-5 * p.model.spot;
    const OwnedProduct product = productOf(p);
    const LadderReport report = priceToTolerance(product.get(), paramsOf(p.model), tolerance, StopQuery{}, workLimit);
    const double error = std::fabs(report.result.price - referenceOf(c.reference));
    EXPECT_LE(error, tolerance) << p.name;
    EXPECT_GE(report.result.error, error) << p.name;
    EXPECT_LE(report.result.grid.varianceIntervals, c.mostVarianceIntervals) << p.name;
  }
}

TEST(PreciseReferencePrices, QuantLibReproducesThePublishedValues) {
  EXPECT_NEAR(hestonAnalytic(publishedCases[0].pricing.model, 100, false), 16.070154917028834, 1e-8);
  EXPECT_NEAR(hestonAnalytic(publishedCases[1].pricing.model, 100, false), 5.785155450, 2e-8);
}

}  // namespace
}  // namespace Tarvik
