// A spot next to a barrier: a log-spot cell a ten-thousandth of the corridor
// wide beside the spot's node. The march stays bounded, fixed grids converge
// inside the product's bounds, and the default accuracy meets independent
// references.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <Eigen/Eigenvalues>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Precise/EdgeConditions.h"
#include "Precise/PreciseDomain.h"
#include "Precise/PrecisePricer.h"
#include "Precise/SystemAssembly.h"
#include "PreciseTestSupport.h"

namespace Tarvik {
namespace {

// Spectral radius of one Crank-Nicolson step M/dt·u' + A/2·u' = M/dt·u - A/2·u
// with the fixed edge values held at 0, on the grid of nv × nx intervals.
double crankNicolsonRadius(const PricingCase& c, std::int32_t nv, std::int32_t nx, std::int32_t steps,
                           bool upwindDrift) {
  const OwnedProduct product = productOf(c);
  const HestonParams params = paramsOf(c.model);
  const PreciseDomain domain = preciseDomain(product.get(), params, GridUnit{});
  const SpatialSystem system =
      assembleSystem(params, domain.variance.gridWithIntervals(nv), domain.logSpot.gridWithIntervals(nx), true,
                     CellDiagonal::followCorrelation, true, upwindDrift);
  const EdgeConditions edges(product.get(), params, system, SchemeOptions{});
  const double dt = c.model.maturity / steps;
  const Eigen::MatrixXd mass(system.mass);
  const Eigen::MatrixXd a(system.operatorA);
  Eigen::MatrixXd lhs = mass / dt + 0.5 * a;
  Eigen::MatrixXd rhs = mass / dt - 0.5 * a;
  for (const int row : edges.fixedNodes()) {
    lhs.row(row).setZero();
    lhs(row, row) = 1.0;
    rhs.row(row).setZero();
  }
  const Eigen::VectorXcd eigenvalues = lhs.partialPivLu().solve(rhs).eigenvalues();
  return eigenvalues.cwiseAbs().maxCoeff();
}

// The transport rows at v = 0 (2κθ < σ²) with the drift along log-spot
// differenced centrally were downwind beside the spot's cell a ten-thousandth
// wide: an eigenvalue of M⁻¹A near -466, and Crank-Nicolson amplified by 2.7 a
// step. Upwind they keep every step's spectral radius at most 1, for either
// sign of r - q and next to either barrier.
TEST(PreciseNearBarrier, CrankNicolsonStepStaysBounded) {
  struct Case {
    PricingCase pricing;
    bool centralGrows;  // the narrow cell on the downwind side of the spot
  };
  const std::vector<Case> cases = {
      {{"issue DNT 99.99/150", {100, 0.05, 0, 3, 0.5, 0.04, 1, -0.7, 0.02}, Contract::noTouch, 100, 99.99, 150}, true},
      {{"r > q near the upper barrier",
        {119.996, 0.05, 0, 1, 1.5, 0.04, 0.5, -0.7, 0.04},
        Contract::noTouch,
        100,
        80,
        120},
       false},
      {{"r < q near the lower barrier",
        {80.004, 0.01, 0.06, 1, 1.5, 0.04, 0.5, -0.7, 0.04},
        Contract::noTouch,
        100,
        80,
        120},
       false},
      {{"r < q near the upper barrier",
        {119.996, 0.01, 0.06, 1, 1.5, 0.04, 0.5, -0.7, 0.04},
        Contract::noTouch,
        100,
        80,
        120},
       true},
  };
  for (const Case& c : cases) {
    const double upwind = crankNicolsonRadius(c.pricing, 8, 24, 12, true);
    const double central = crankNicolsonRadius(c.pricing, 8, 24, 12, false);
    std::printf("%-30s 8 x 24 x 12: spectral radius of a step %.9f upwind, %.4f central\n", c.pricing.name.c_str(),
                upwind, central);
    EXPECT_LE(upwind, 1.0 + 1e-9) << c.pricing.name;
    if (c.centralGrows) {
      EXPECT_GT(central, 1.2) << c.pricing.name;
    }
  }
}

AccuracyGoal fixedGrid(std::int32_t nv, std::int32_t nx, std::int32_t nt) {
  AccuracyGoal goal;
  goal.fixedGrid = true;
  goal.grid = GridSize{nv, nx, nt};
  return goal;
}

// What the product can be worth, from its payoff alone (no rebate).
struct Range {
  double lower, upper;
};

Range rangeOf(const PricingCase& c) {
  const double discount = std::exp(-c.model.rate * c.model.maturity);
  switch (c.contract) {
    case Contract::knockOutCall:
      return {0.0, std::max(c.upper - c.strike, 0.0) * discount};
    case Contract::knockOutPut:
      return {0.0, std::max(c.strike - c.lower, 0.0) * discount};
    default:
      return {0.0, discount};
  }
}

// {S; r; q; T; κ; θ; σ; ρ; v0} without the spot. 2κθ < σ² in the Heston model,
// so its v = 0 rows are the transport equation; the Black-Scholes limit has no
// volatility of variance and v0 = θ.
const ModelCase hestonModel{0, 0.05, 0, 1, 1.5, 0.04, 0.5, -0.7, 0.04};
const ModelCase blackModel{0, 0.05, 0, 1, 2, 0.04, 0, -0.7, 0.04};

struct NearCase {
  PricingCase pricing;
  // NaN: QuantLib's analytic Black-Scholes double-barrier engines.
  double reference;
};

const double analytic = std::nan("");

// The spot at 1e-4, 1e-3 and 1e-2 of the corridor 80/120 from either barrier.
// The Heston references: QuantLib 1.29's FdHestonDoubleBarrierEngine (its
// default scheme, no damping steps) on grids of (t, x, v) = (100, 200, 100),
// (200, 400, 200) and (400, 800, 400),
// extrapolated with the ratio of their differences (near first order at the
// barrier; the knock-out put at L + 1e-3 is not monotone and its finest grid
// stands). The extrapolation moves the finest grid's price by at most 0.7 %.
struct Position {
  const char* name;
  double spot;
};
const Position positions[] = {{"L + 1e-4", 80.004},  {"L + 1e-3", 80.04},  {"L + 1e-2", 80.4},
                              {"U - 1e-4", 119.996}, {"U - 1e-3", 119.96}, {"U - 1e-2", 119.6}};
const double hestonNoTouch[] = {0.000367830271, 0.00366970325,  0.0356614274,
                                5.0704338e-05,  0.000507611732, 0.00514591829};
const double hestonKnockOutCall[] = {0.000532585203, 0.00533871708, 0.0549478116,
                                     0.000368672587, 0.00369100937, 0.0375161009};
const double hestonKnockOutPut[] = {0.00167141629,  0.0166531946, 0.157678793,
                                    8.29064768e-05, 0.0008298186, 0.00838991058};

// The table's cases of one model: no-touch, knock-out call and put at each position.
std::vector<NearCase> nearCases(const ModelCase& model, bool heston) {
  std::vector<NearCase> cases;
  const struct {
    const char* name;
    Contract contract;
    const double* heston;
  } products[] = {{"DNT", Contract::noTouch, hestonNoTouch},
                  {"KO call", Contract::knockOutCall, hestonKnockOutCall},
                  {"KO put", Contract::knockOutPut, hestonKnockOutPut}};
  for (const auto& p : products) {
    for (std::size_t i = 0; i < std::size(positions); ++i) {
      ModelCase m = model;
      m.spot = positions[i].spot;
      const std::string name = std::string(heston ? "Heston " : "Black ") + p.name + " " + positions[i].name;
      cases.push_back({{name, m, p.contract, 100, 80, 120}, heston ? p.heston[i] : analytic});
    }
  }
  return cases;
}

double referenceOf(const NearCase& c) {
  if (!std::isnan(c.reference)) {
    return c.reference;
  }
  const PricingCase& p = c.pricing;
  const double vol = std::sqrt(p.model.theta);
  if (p.contract == Contract::noTouch) {
    return blackDoubleNoTouch(p.model, vol, p.lower, p.upper);
  }
  return blackDoubleKnockOut(p.model, vol, p.strike, isPut(p), p.lower, p.upper);
}

// Fixed grids 8 x 24 x 12 to 64 x 192 x 96: every price inside the product's
// bounds, each difference between neighbours in the sequence at most the first
// and the last at most a third of it, the finest within 1 % of the reference;
// at the default accuracy (1e-5 × spot) the price within that accuracy of the
// reference.
void checkConvergence(const std::vector<NearCase>& cases) {
  const GridSize grids[] = {{8, 24, 12}, {16, 48, 24}, {32, 96, 48}, {64, 192, 96}};
  for (const NearCase& c : cases) {
    const OwnedProduct product = productOf(c.pricing);
    const HestonParams params = paramsOf(c.pricing.model);
    const Range range = rangeOf(c.pricing);
    const double reference = referenceOf(c);
    std::vector<double> prices;
    for (const GridSize& g : grids) {
      const double price =
          pricePrecise(product.get(), params, fixedGrid(g.varianceIntervals, g.logSpotIntervals, g.timeSteps),
                       StopQuery{}, 500000000)
              .price;
      EXPECT_GE(price, range.lower) << c.pricing.name;
      EXPECT_LE(price, range.upper) << c.pricing.name;
      prices.push_back(price);
    }
    const double first = std::fabs(prices[1] - prices[0]);
    for (std::size_t i = 2; i < prices.size(); ++i) {
      EXPECT_LE(std::fabs(prices[i] - prices[i - 1]), first) << c.pricing.name;
    }
    EXPECT_LE(std::fabs(prices.back() - prices[prices.size() - 2]), first / 3.0) << c.pricing.name;
    EXPECT_NEAR(prices.back(), reference, 0.01 * reference) << c.pricing.name;

    AccuracyGoal goal;
    goal.tolerance = 1e-5 * c.pricing.model.spot;
    const auto start = std::chrono::steady_clock::now();
    const PriceAndGreeks best = pricePrecise(product.get(), params, goal, StopQuery{}, 50000000);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%-28s grids %.7g %.7g %.7g %.7g | default %.7g est %.1e err %+.1e (rel %+.1e) %.2f s | ref %.7g\n",
                c.pricing.name.c_str(), prices[0], prices[1], prices[2], prices[3], best.price, best.error,
                best.price - reference, (best.price - reference) / reference, seconds, reference);
    EXPECT_NEAR(best.price, reference, goal.tolerance) << c.pricing.name;
  }
}

TEST(PreciseNearBarrier, HestonCasesConvergeAndMeetTheDefaultAccuracy) {
  std::vector<NearCase> cases = nearCases(hestonModel, true);
  // The case the issue found: spot 100, lower barrier 99.99. QuantLib's grids
  // above give 0.00213398, 0.00216119, 0.00217606; extrapolated 0.002194 (±1e-5).
  cases.push_back(
      {{"issue DNT 99.99/150", {100, 0.05, 0, 3, 0.5, 0.04, 1, -0.7, 0.02}, Contract::noTouch, 100, 99.99, 150},
       0.002194});
  checkConvergence(cases);
}

TEST(PreciseNearBarrier, BlackScholesLimitCasesConvergeAndMeetTheDefaultAccuracy) {
  checkConvergence(nearCases(blackModel, false));
}

}  // namespace
}  // namespace Tarvik
