// Single barriers, knock-ins and touches through X_BrantelPrice's request,
// against independent references: QuantLib's analytic Black-Scholes barrier
// engines and the reflection principle's no-touch without volatility of
// variance (v0 = θ, σ = 0), QuantLib's analytic Heston engine for the vanilla
// a far barrier or a parity comes back to.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "PreciseTestSupport.h"
#include "request/PriceWithGreeksRequest.h"
#include "request/RequestRanges.h"

namespace Tarvik {
namespace {

MatrixPtr modelOf(const ModelCase& m) {
  return modelRange({m.spot, m.rate, m.dividend, m.maturity, m.kappa, m.theta, m.sigma, m.rho, m.v0});
}

// Default accuracy: 1e-5 × spot; the method "auto" takes a knock-in's vanilla
// leg from the formula, "pde" from the scheme.
PriceAndGreeks price(const char* product, const ModelCase& m, int callPut, double strike, double lower, double upper,
                     double rebate, const std::string& method = {}) {
  return priceWithGreeksRequest(product, modelOf(m), nullptr, callPut, strike, lower, upper, rebate, StopQuery{},
                                method);
}

double normalCdf(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

// e^(-rT) × the probability that the spot never reaches the barrier before T,
// for a log-spot with drift μ = r - q - vol²/2 and volatility vol.
double blackSingleNoTouch(const ModelCase& m, double vol, double barrier) {
  const double T = m.maturity;
  const double mu = m.rate - m.dividend - 0.5 * vol * vol;
  const double s = vol * std::sqrt(T);
  const double a = std::log(barrier / m.spot);  // > 0 for an upper barrier
  const double power = std::pow(barrier / m.spot, 2.0 * mu / (vol * vol));
  const double p = a > 0.0 ? normalCdf((a - mu * T) / s) - power * normalCdf((-a - mu * T) / s)
                           : normalCdf((-a + mu * T) / s) - power * normalCdf((a + mu * T) / s);
  return std::exp(-m.rate * T) * p;
}

struct BlackCase {
  std::string name;
  const char* product;
  ModelCase model;
  int callPut;
  double strike, lower, upper, rebate;
  double reference;
};

// σ = 0 and v0 = θ: the variance stays at θ, the Black-Scholes limit.
const ModelCase blackA{100, 0.05, 0.02, 1, 1.5, 0.04, 0, 0, 0.04};
const ModelCase blackB{100, 0.03, 0, quantLibTime(0.5), 2, 0.09, 0, 0, 0.09};

std::vector<BlackCase> blackCases() {
  const double volA = 0.2;
  const double volB = 0.3;
  return {
      {"up-and-out call 120", "Barrier", blackA, 1, 100, 0, 120, 0,
       blackSingleBarrier(blackA, volA, 100, false, SingleBarrier::upOut, 120, 0)},
      {"down-and-out put 80", "Barrier", blackA, 0, 100, 80, 0, 0,
       blackSingleBarrier(blackA, volA, 100, true, SingleBarrier::downOut, 80, 0)},
      {"down-and-out call 85 rebate 2", "Barrier", blackA, 1, 95, 85, 0, 2,
       blackSingleBarrier(blackA, volA, 95, false, SingleBarrier::downOut, 85, 2)},
      {"up-and-out put 125", "Barrier", blackB, 0, 105, 0, 125, 0,
       blackSingleBarrier(blackB, volB, 105, true, SingleBarrier::upOut, 125, 0)},
      {"up-and-out call 130 rebate 3", "Barrier", blackB, 1, 100, 0, 130, 3,
       blackSingleBarrier(blackB, volB, 100, false, SingleBarrier::upOut, 130, 3)},
      {"up-and-in call 120", "KnockIn", blackA, 1, 100, 0, 120, 0,
       blackSingleBarrier(blackA, volA, 100, false, SingleBarrier::upIn, 120, 0)},
      {"down-and-in put 85 rebate 2", "KnockIn", blackA, 0, 100, 85, 0, 2,
       blackSingleBarrier(blackA, volA, 100, true, SingleBarrier::downIn, 85, 2)},
      {"down-and-in call 90", "KnockIn", blackB, 1, 100, 90, 0, 0,
       blackSingleBarrier(blackB, volB, 100, false, SingleBarrier::downIn, 90, 0)},
      {"no-touch below 85", "DNT", blackA, 1, 100, 85, 0, 0, blackSingleNoTouch(blackA, volA, 85)},
      {"no-touch above 120", "DNT", blackB, 1, 100, 0, 120, 0, blackSingleNoTouch(blackB, volB, 120)},
      {"one-touch above 115", "Touch", blackA, 1, 100, 0, 115, 0,
       std::exp(-blackA.rate * blackA.maturity) - blackSingleNoTouch(blackA, volA, 115)},
      {"double touch 85/120", "Touch", blackA, 1, 100, 85, 120, 0,
       std::exp(-blackA.rate * blackA.maturity) - blackDoubleNoTouch(blackA, volA, 85, 120)},
  };
}

TEST(SingleBarriers, BlackScholesLimitMeetsTheAnalyticFormulasAtTheDefaultAccuracy) {
  for (const BlackCase& c : blackCases()) {
    const double tolerance = 1e-5 * c.model.spot;
    const PriceAndGreeks r = price(c.product, c.model, c.callPut, c.strike, c.lower, c.upper, c.rebate);
    std::printf("%-30s price %.7f reference %.7f error %+.2e estimate %.2e grid %d x %d x %d\n", c.name.c_str(),
                r.price, c.reference, r.price - c.reference, r.error, r.grid.varianceIntervals,
                r.grid.logSpotIntervals, r.grid.timeSteps);
    EXPECT_NEAR(r.price, c.reference, tolerance) << c.name;
    EXPECT_GT(r.error, 0.0) << c.name;
    EXPECT_LE(r.error, tolerance) << c.name;
  }
}

// The delta of a single knock-out against the analytic formula's, by central
// differences in the spot: the greeks come from the same solution.
TEST(SingleBarriers, DeltaAndGammaFollowTheAnalyticFormula) {
  const double h = 0.5;
  for (const BlackCase& c : {blackCases()[0], blackCases()[5]}) {
    const bool put = c.callPut == 0;
    const SingleBarrier type = std::string(c.product) == "Barrier" ? SingleBarrier::upOut : SingleBarrier::upIn;
    ModelCase up = c.model;
    ModelCase down = c.model;
    up.spot += h;
    down.spot -= h;
    const double p0 = blackSingleBarrier(c.model, 0.2, c.strike, put, type, c.upper, 0);
    const double pu = blackSingleBarrier(up, 0.2, c.strike, put, type, c.upper, 0);
    const double pd = blackSingleBarrier(down, 0.2, c.strike, put, type, c.upper, 0);
    const PriceAndGreeks r = price(c.product, c.model, c.callPut, c.strike, c.lower, c.upper, c.rebate);
    EXPECT_NEAR(r.delta, (pu - pd) / (2 * h), 2e-3) << c.name;
    EXPECT_NEAR(r.gamma, (pu - 2 * p0 + pd) / (h * h), 2e-3) << c.name;
  }
}

const ModelCase heston{100, 0.05, 0, 1, 2, 0.04, 0.3, -0.7, 0.04};

// A knock-out whose barrier moves far away is the vanilla; so is a knock-in
// plus its knock-out (no rebate), for one barrier and for two, with the
// knock-in's vanilla leg from the scheme ("pde": under "auto" the formula's
// leg makes the sum the formula's price by construction).
TEST(SingleBarriers, FarBarriersAndKnockInPlusKnockOutGiveTheVanilla) {
  struct Case {
    const char* name;
    int callPut;
    double lower, upper;
  };
  const Case far[] = {{"up-and-out call 5000", 1, 0, 5000}, {"down-and-out put 2", 0, 2, 0}};
  for (const Case& c : far) {
    const double vanilla = hestonAnalytic(heston, 100, c.callPut == 0);
    const PriceAndGreeks r = price("Barrier", heston, c.callPut, 100, c.lower, c.upper, 0);
    EXPECT_NEAR(r.price, vanilla, 1e-3) << c.name;
  }
  const Case parity[] = {{"call up 130", 1, 0, 130}, {"put down 80", 0, 80, 0}, {"call 80/125", 1, 80, 125}};
  for (const Case& c : parity) {
    const double vanilla = hestonAnalytic(heston, 100, c.callPut == 0);
    const PriceAndGreeks in = price("KnockIn", heston, c.callPut, 100, c.lower, c.upper, 0, "pde");
    const PriceAndGreeks out = price("Barrier", heston, c.callPut, 100, c.lower, c.upper, 0, "pde");
    EXPECT_NEAR(in.price + out.price, vanilla, 2e-3) << c.name;
    EXPECT_GT(in.price, 0.0) << c.name;
    EXPECT_GT(out.price, 0.0) << c.name;
  }
}

// Touch and no-touch add up to the discount factor in every figure: the
// price, no delta, gamma or vega, and the discount factor's theta r e^(-rT).
TEST(SingleBarriers, TouchAndNoTouchAddUpToTheDiscountFactor) {
  const double discount = std::exp(-heston.rate * heston.maturity);
  const double sides[][2] = {{0, 120}, {85, 0}, {85, 120}};
  for (const auto& side : sides) {
    const PriceAndGreeks touch = price("Touch", heston, 1, 100, side[0], side[1], 0);
    const PriceAndGreeks noTouch = price("DNT", heston, 1, 100, side[0], side[1], 0);
    EXPECT_NEAR(touch.price + noTouch.price, discount, 1e-12);
    EXPECT_NEAR(touch.delta + noTouch.delta, 0.0, 1e-12);
    EXPECT_NEAR(touch.gamma + noTouch.gamma, 0.0, 1e-12);
    EXPECT_NEAR(touch.vega + noTouch.vega, 0.0, 1e-12);
    EXPECT_NEAR(touch.theta + noTouch.theta, heston.rate * discount, 1e-9);
    EXPECT_GT(touch.price, 0.1);
    EXPECT_GT(noTouch.price, 0.1);
  }
}

// A spot on a barrier, or beyond one of two, has touched it: the value at once,
// with error 0 where it is exact, the vanilla priced for a knock-in.
TEST(SingleBarriers, ASpotThatHasTouchedABarrierReturnsItsValueAtOnce) {
  const double discount = std::exp(-heston.rate * heston.maturity);
  struct Case {
    const char* name;
    const char* product;
    double spot, lower, upper, rebate;
    double value;  // NaN: the vanilla
  };
  const double vanilla = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"knock-out on its lower barrier", "Barrier", 80, 80, 0, 1.5, 1.5},
      {"knock-out beyond a corridor", "Barrier", 130, 80, 120, 2, 2},
      {"no-touch on its upper barrier", "DNT", 120, 0, 120, 0, 0},
      {"touch on its upper barrier", "Touch", 120, 0, 120, 0, discount},
      {"touch beyond a corridor", "Touch", 70, 80, 120, 0, discount},
      {"knock-in on its upper barrier", "KnockIn", 120, 0, 120, 3, vanilla},
      {"knock-in beyond a corridor", "KnockIn", 75, 80, 120, 3, vanilla},
  };
  for (const Case& c : cases) {
    ModelCase m = heston;
    m.spot = c.spot;
    const PriceAndGreeks r = price(c.product, m, 1, 100, c.lower, c.upper, c.rebate);
    if (std::isnan(c.value)) {
      EXPECT_NEAR(r.price, hestonAnalytic(m, 100, false), 1e-5 * c.spot) << c.name;
      EXPECT_GT(r.delta, 0.0) << c.name;
      continue;
    }
    EXPECT_DOUBLE_EQ(r.price, c.value) << c.name;
    EXPECT_EQ(r.error, 0.0) << c.name;
  }
}

}  // namespace
}  // namespace Tarvik
