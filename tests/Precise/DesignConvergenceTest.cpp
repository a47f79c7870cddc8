// What each part of the scheme is for: the same pricing with the part switched
// off converges to the wrong value, or much more slowly.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "Precise/Extrapolation.h"
#include "Precise/SingleGridPricing.h"
#include "PreciseTestSupport.h"

namespace Tarvik {
namespace {

const ModelCase highV0{100, 0.03, 0, 2, 5, 0.04, 0.5, -0.7, 0.25};
const double highV0True = 16.399081514158;
const ModelCase caseA{100, 0.05, 0, 1, 2, 0.04, 0.3, -0.7, 0.04};

NodeGreeks priceAt(const PricingCase& c, std::int32_t multiple, const SchemeOptions& options,
                   const DomainShape& shape = DomainShape{}) {
  const OwnedProduct product = productOf(c);
  const HestonParams params = paramsOf(c.model);
  const GridUnit unit;
  const PreciseDomain domain = preciseDomain(product.get(), params, unit, shape);
  return priceOnGrid(product.get(), params, domain, unitGrid(domain, unit, multiple), multiple, options, StopQuery{})
      .values;
}

// The extrapolation of rungs x8 and x12 with the order observed over x6, x8, x12.
struct Limit {
  double value;
  double order;
};

Limit limitOf(const PricingCase& c, const SchemeOptions& options, const DomainShape& shape) {
  const Rung r6{6, priceAt(c, 6, options, shape)};
  const Rung r8{8, priceAt(c, 8, options, shape)};
  const Rung r12{12, priceAt(c, 12, options, shape)};
  const double order = observedOrder(r6, r8, r12);
  const double value = r12.values.price + (r12.values.price - r8.values.price) / (std::pow(1.5, order) - 1.0);
  return Limit{value, order};
}

// With v0 = 0.25 the variance edge must lie well above v0 and carry the
// equation's cross flux: there the grids converge to the true price. With the
// edge lowered towards v0 the cross flux is what keeps them converging to it;
// an edge without it (as a flux-free or vega-only edge is) converges elsewhere.
TEST(PreciseDesign, TopVarianceEdgeConvergesToTheTruePrice) {
  const PricingCase c{"v0 0.25", highV0, Contract::call};
  const SchemeOptions full;
  SchemeOptions withoutCrossFlux;
  withoutCrossFlux.topCrossFlux = false;
  DomainShape lowTop;
  lowTop.topScale = 0.45;  // the edge at 0.34, 1.35 v0

  const Limit standard = limitOf(c, full, DomainShape{});
  const Limit lowered = limitOf(c, full, lowTop);
  const Limit broken = limitOf(c, withoutCrossFlux, lowTop);
  std::printf(
      "limits: default edge %.6f (order %.2f), lowered edge %.6f (order %.2f), lowered without cross flux "
      "%.6f (order %.2f); true %.6f\n",
      standard.value, standard.order, lowered.value, lowered.order, broken.value, broken.order, highV0True);
  EXPECT_NEAR(standard.value, highV0True, 1e-3);
  EXPECT_NEAR(lowered.value, highV0True, 1e-3);
  EXPECT_GT(std::fabs(broken.value - highV0True), 3e-2);
}

// Grids concentrated at v0, v = 0, spot and strike against uniform grids of the
// same sizes.
TEST(PreciseDesign, ConcentratedGridsAreMuchMoreAccurate) {
  const PricingCase c{"v0 0.25", highV0, Contract::call};
  DomainShape uniform;
  uniform.peaks = false;
  for (const std::int32_t m : {4, 8}) {
    const double concentrated = priceAt(c, m, SchemeOptions{}).price - highV0True;
    const double plain = priceAt(c, m, SchemeOptions{}, uniform).price - highV0True;
    std::printf("x%d: error %.2e concentrated, %.2e uniform\n", m, concentrated, plain);
    EXPECT_LT(std::fabs(concentrated), std::fabs(plain) / 3.0);
  }
}

// Crank-Nicolson from the payoff's kink leaves undamped high frequencies that
// the second difference in spot amplifies: gamma drifts away as the grid is
// refined. The implicit-Euler start damps them.
TEST(PreciseDesign, EulerStartKeepsGammaConverging) {
  const PricingCase vanilla{"A", caseA, Contract::call};
  const double trueGamma = hestonAnalyticGreeks(caseA, 100, false).gamma;
  SchemeOptions crankOnly;
  crankOnly.eulerHalfSteps = 0;
  double undampedBefore = 0.0;
  for (const std::int32_t m : {4, 8, 12}) {
    const double damped = priceAt(vanilla, m, SchemeOptions{}).gamma;
    const double undamped = priceAt(vanilla, m, crankOnly).gamma;
    std::printf("x%d: gamma %.7f with the Euler start, %.7f without; analytic %.7f\n", m, damped, undamped, trueGamma);
    EXPECT_NEAR(damped, trueGamma, 2e-3 * trueGamma);
    EXPECT_GT(std::fabs(undamped - trueGamma), 5.0 * std::fabs(damped - trueGamma));
    // Refining makes it worse: the steps shrink more slowly than the cells.
    EXPECT_GT(std::fabs(undamped - trueGamma), undampedBefore);
    undampedBefore = std::fabs(undamped - trueGamma);
  }
  // The knock-out's jump at the upper barrier: without the start gamma even has the wrong sign.
  const PricingCase knockOut{"KO", caseA, Contract::knockOutCall, 100, 80, 120};
  const double damped = priceAt(knockOut, 8, SchemeOptions{}).gamma;
  const double undamped = priceAt(knockOut, 8, crankOnly).gamma;
  EXPECT_LT(damped, 0.0);
  EXPECT_GT(undamped, 0.0);
}

}  // namespace
}  // namespace Tarvik
