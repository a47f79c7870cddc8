/*
 * Tests the pricer from grid set-up to finished table. The first group compares the computed
 * domain with worked numbers and checks that the mesh ends exactly on it. The second runs the time
 * stepping and reads the returned table, where entry (0, 0) is the price at the model's spot,
 * column 0 holds the variances and entry (i, j) with i, j ≥ 1 belongs to variance node i - 1 and
 * log-spot node j - 1. That shift by one runs through all the index arithmetic here.
 */
#include <gtest/gtest.h>

#include <gsl/gsl_cdf.h>

#include <cmath>

#include "FEM/FemPricer.h"
#include "FEM/PricingDomain.h"
#include "products/DoubleNoTouch.h"
#include "products/HestonParams.h"

using namespace Tarvik;

namespace {

// The worked example: S0 100, r 0.05, q 0, kappa 2, theta 0.04, sigma 0.3, v0 0.04.
HestonParams worked() { return makeHestonParams(100, 0.05, 0, 2, 0.04, 0.3, -0.7, 0.04); }

// Undiscounted price on the forward F; the caller applies the discount factor. Both s and tau must
// be positive, since d1 divides by s·√tau.
double blackScholesCall(double F, double K, double s, double tau) {
  const double d1 = (std::log(F / K) + 0.5 * s * s * tau) / (s * std::sqrt(tau));
  return F * gsl_cdf_ugaussian_P(d1) - K * gsl_cdf_ugaussian_P(d1 - s * std::sqrt(tau));
}

// Compares bit for bit, without a tolerance, so callers can prove that two runs did the same
// arithmetic. A failed ASSERT leaves just this helper, and the calling test goes on.
void expectSameTable(const Matrix& a, const Matrix& b) {
  ASSERT_EQ(a.size1, b.size1);
  ASSERT_EQ(a.size2, b.size2);
  for (std::size_t i = 0; i < a.size1; ++i) {
    for (std::size_t j = 0; j < a.size2; ++j) {
      ASSERT_EQ(a(i, j), b(i, j)) << "cell (" << i << ", " << j << ")";
    }
  }
}

}  // namespace

TEST(PricerSetUp, WorkedExampleDomain) {
  const HestonParams params = worked();
  const EuropeanVanilla call(1.0, 100.0, 0);
  const PricingDomain domain = pricingDomain(call, params);
  EXPECT_DOUBLE_EQ(domain.varianceMean, 0.04);
  EXPECT_NEAR(domain.varianceUpper, 0.28, 0.01);
  // The range is centred on ln S0 + (r - q)·T = ln 100 + 0.05, and its half width 0.8 is
  // 4·√(0.04·1).
  EXPECT_NEAR(domain.logSpotLower, std::log(100.0) + 0.05 - 0.8, 1e-14);
  EXPECT_NEAR(domain.logSpotUpper, std::log(100.0) + 0.05 + 0.8, 1e-14);

  // The counts are intervals, not nodes: 40 and 120 give 41 variance and 121 log-spot nodes.
  const FemPricer pricer(call, params, 40, 120, 100);
  const Mesh& mesh = pricer.getMesh();
  const Vector& v = *mesh.varianceGrid;
  ASSERT_EQ(v.size, 41u);
  EXPECT_EQ(v[0], 0.0);
  // Both ends must equal the domain bounds exactly; a last node built by adding up steps could
  // miss by rounding.
  EXPECT_EQ(v[40], domain.varianceUpper);
  for (std::size_t i = 1; i <= 40; ++i) {
    EXPECT_NEAR(v[i] - v[i - 1], domain.varianceUpper / 40, 1e-15);
  }
  const Vector& x = *mesh.logSpotGrid;
  ASSERT_EQ(x.size, 121u);
  EXPECT_EQ(x[0], domain.logSpotLower);
  EXPECT_EQ(x[120], domain.logSpotUpper);
  EXPECT_EQ(mesh.nodes.size(), 41u * 121u);
  EXPECT_EQ(pricer.getTimeSteps(), 100);
}

TEST(PricerSetUp, VarianceDomainCanEndBelowV0) {
  const HestonParams params = makeHestonParams(100, 0.05, 0, 5, 0.02, 0.2, -0.5, 0.5);
  const EuropeanVanilla call(1.0, 100.0, 0);
  EXPECT_NEAR(pricingDomain(call, params).varianceUpper, 0.11, 0.01);
  // Exactly when |r - q|·T ≤ 4·w does ln S0 lie in a vanilla's range.
  const PricingDomain domain = pricingDomain(call, worked());
  // With a shift of 0.05 against a half width of 0.8, the range runs from ln 100 - 0.75 to ln 100
  // + 0.85.
  EXPECT_LE(domain.logSpotLower, std::log(100.0));
  EXPECT_GE(domain.logSpotUpper, std::log(100.0));
}

// Strikes 50 and 200 lie outside the corridor from 80 to 120 and still must not move the grid.
TEST(PricerSetUp, BarrierGridEndsOnTheBarriersWhateverTheStrike) {
  const HestonParams params = worked();
  for (double strike : {50.0, 100.0, 200.0}) {
    const DoubleBarrier knockOut(1.0, strike, 0, 80.0, 120.0, 0.0);
    const FemPricer pricer(knockOut, params, 8, 40, 10);
    const Vector& x = *pricer.getMesh().logSpotGrid;
    EXPECT_EQ(x[0], std::log(80.0));
    EXPECT_EQ(x[40], std::log(120.0));
  }
  // A call and a put share their grids.
  const EuropeanVanilla vanillaCall(1.0, 90.0, 0);
  const EuropeanVanilla vanillaPut(1.0, 90.0, 1);
  const FemPricer call(vanillaCall, params, 8, 40, 10);
  const FemPricer put(vanillaPut, params, 8, 40, 10);
  for (std::size_t k = 0; k < 41; ++k) {
    EXPECT_EQ((*call.getMesh().logSpotGrid)[k], (*put.getMesh().logSpotGrid)[k]);
  }
}

// With zero steps the table is the terminal condition itself, so exact equality holds at each
// node.
TEST(TimeStepping, NoStepsLeavesThePayoff) {
  const HestonParams params = worked();
  const EuropeanVanilla call(1.0, 100.0, 0);
  const FemPricer pricer(call, params, 6, 20, 0);
  const MatrixPtr table = pricer.price(0);
  for (std::size_t i = 1; i < table->size1; ++i) {
    for (std::size_t j = 1; j < table->size2; ++j) {
      EXPECT_EQ((*table)(i, j), call.payoff(std::exp((*pricer.getMesh().logSpotGrid)[j - 1])));
    }
  }
  // Spot 100 is the strike, so the interpolated payoff there is small but not beyond the neighbours.
  EXPECT_GE((*table)(0, 0), 0.0);
  // The log-spot step is 1.6 / 20 = 0.08, so ln 100 falls between nodes at ln 100 - 0.03 and ln
  // 100 + 0.05, whose payoffs are 0 and about 5.13.
  EXPECT_LT((*table)(0, 0), 10.0);
}

// The argument of price selects the linear solver. Runs of up to three steps must ignore it, even
// for the value -1, so their tables agree to the last bit.
TEST(TimeStepping, SolverChoiceAffectsOnlyCrankNicolsonSteps) {
  const HestonParams params = worked();
  const EuropeanVanilla call(1.0, 100.0, 0);
  for (std::int32_t steps : {1, 2, 3}) {
    const FemPricer pricer(call, params, 6, 20, steps);
    expectSameTable(*pricer.price(0), *pricer.price(7));
    expectSameTable(*pricer.price(0), *pricer.price(-1));
  }
  // With four steps the last one is Crank-Nicolson, so the solvers' rounding shows.
  const FemPricer four(call, params, 6, 20, 4);
  const MatrixPtr gmres = four.price(0);
  const MatrixPtr cgs = four.price(7);
  bool differs = false;
  // Walks the storage directly, which relies on the rows being packed without gaps.
  for (std::size_t k = 0; k < gmres->size1 * gmres->size2; ++k) {
    differs = differs || gmres->data[k] != cgs->data[k];
    EXPECT_NEAR(gmres->data[k], cgs->data[k], 1e-5);
  }
  // Without this check the test would also pass if the solver choice were ignored at every step.
  EXPECT_TRUE(differs);
}

// A run must leave nothing behind in the pricer that changes the next one, such as an altered
// matrix or right-hand side.
TEST(TimeStepping, PricingTwiceGivesTheSameTable) {
  const EuropeanVanilla put(1.0, 100.0, 1);
  const HestonParams params = worked();
  const FemPricer pricer(put, params, 8, 24, 12);
  expectSameTable(*pricer.price(0), *pricer.price(0));
  expectSameTable(*pricer.price(1), *pricer.price(1));
}

// Columns 1 and last are the two barrier nodes. They carry the undiscounted rebate for every
// variance, up to a small solver tolerance.
TEST(TimeStepping, BarrierEdgesHoldTheRebate) {
  const HestonParams params = worked();
  for (double rebate : {0.0, 2.5}) {
    const DoubleBarrier knockOut(0.5, 100.0, 0, 80.0, 120.0, rebate);
    const FemPricer pricer(knockOut, params, 8, 30, 10);
    const MatrixPtr table = pricer.price(0);
    const std::size_t last = table->size2 - 1;
    for (std::size_t i = 1; i < table->size1; ++i) {
      EXPECT_NEAR((*table)(i, 1), rebate, 1e-7);
      EXPECT_NEAR((*table)(i, last), rebate, 1e-7);
    }
  }
  const DoubleNoTouch dnt(0.5, 100.0, 0, 80.0, 120.0);
  // The pricer is a temporary that is gone after this statement, so the table must not depend on
  // it.
  const MatrixPtr table = FemPricer(dnt, params, 8, 30, 10).price(1);
  for (std::size_t i = 1; i < table->size1; ++i) {
    EXPECT_NEAR((*table)(i, 1), 0.0, 1e-7);
    EXPECT_NEAR((*table)(i, table->size2 - 1), 0.0, 1e-7);
  }
}

// A call has its fixed values on the low log-spot side. At time 0 they are discounted
// Black-Scholes prices over the full maturity, with the node's own variance as the squared
// volatility.
TEST(TimeStepping, VanillaCallLowEdgeHoldsBlackScholesValues) {
  const HestonParams params = worked();
  const double T = 1.0;
  const double K = 100.0;
  const EuropeanVanilla call(T, K, 0);
  const FemPricer pricer(call, params, 8, 30, 20);
  const MatrixPtr table = pricer.price(0);
  const double x = (*pricer.getMesh().logSpotGrid)[0];
  for (std::size_t i = 1; i < table->size1; ++i) {
    // The first variance node is 0, which would make d1 divide by zero; the floor of 1e-5 matches
    // the one the edge values use.
    const double v = std::max((*table)(i, 0), 1e-5);
    const double expected =
        std::exp(-params.rate * T) * blackScholesCall(std::exp(params.rate * T + x), K, std::sqrt(v), T);
    // The absolute part covers edge prices near zero, the relative part larger ones.
    EXPECT_NEAR((*table)(i, 1), expected, 1e-7 + 1e-7 * expected) << "variance node " << i - 1;
  }
}
