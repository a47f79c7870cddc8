// Delta, gamma, vega ∂V/∂√v0 and theta ∂V/∂t of the semi-analytic price
// against five-point central differences of the price itself.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "Analytic/HestonSlice.h"

namespace Tarvik {
namespace {

// The cases below fill this by position, so reordering the doubles would still compile but change
// the models.
struct GreekCase {
  const char* what;
  double spot, rate, dividend, maturity, kappa, theta, sigma, rho, v0, strike;
  bool put;
};

// Takes the volatility and squares it into v0, so a difference in vol is ∂V/∂√v0 directly. The
// tolerance of 1e-15 keeps integration error small before the differences divide it by the step.
double priceOf(const GreekCase& c, double spot, double vol, double maturity) {
  const HestonParams p = makeHestonParams(spot, c.rate, c.dividend, c.kappa, c.theta, c.sigma, c.rho, vol * vol);
  HestonSlice slice(p, maturity, 1e-15);
  return slice.price(c.strike, c.put).price;
}

// The weights cancel the error terms below h⁴.
double firstDifference(const std::function<double(double)>& f, double x, double h) {
  return (-f(x + 2 * h) + 8 * f(x + h) - 8 * f(x - h) + f(x - 2 * h)) / (12 * h);
}

// Dividing by h² magnifies price errors: at the one-week step of about 0.0138 by up to 64/(12h²),
// some 28,000 times.
double secondDifference(const std::function<double(double)>& f, double x, double h) {
  return (-f(x + 2 * h) + 16 * f(x + h) - 30 * f(x) + 16 * f(x - h) - f(x - 2 * h)) / (12 * h * h);
}

TEST(HestonGreeks, AgainstDifferencesOfThePrice) {
  const GreekCase cases[] = {
      {"atm call", 100, 0.05, 0.0, 1.0, 2.0, 0.04, 0.3, -0.7, 0.04, 100, false},
      {"otm put", 100, 0.05, 0.02, 1.0, 2.0, 0.04, 0.3, -0.7, 0.04, 80, true},
      {"itm put", 100, 0.05, 0.02, 1.0, 2.0, 0.04, 0.3, -0.7, 0.04, 120, true},
      {"one week", 100, 0.02, 0.0, 7.0 / 365, 3.0, 0.09, 2.0, -0.8, 0.09, 97, true},
      {"thirty years", 100, 0.03, 0.01, 30.0, 1.0, 0.04, 1.0, -0.9, 0.04, 150, false},
      {"feller broken", 100, 0.02, 0.0, 1.0, 1.0, 0.04, 2.0, -0.5, 0.04, 110, false},
      {"rho +0.99", 100, 0.01, 0.0, 2.0, 3.0, 0.09, 1.0, 0.99, 0.09, 120, false},
      {"rho -0.99 itm call", 100, 0.01, 0.0, 0.5, 3.0, 0.09, 1.0, -0.99, 0.09, 90, false},
      {"sigma 0", 100, 0.04, 0.01, 2.0, 1.3, 0.06, 0.0, 0.3, 0.02, 105, true},
  };
  for (const GreekCase& c : cases) {
    const double vol = std::sqrt(c.v0);
    // Default tolerance here, unlike priceOf: this is the slice whose Greeks are under test.
    HestonSlice slice(makeHestonParams(c.spot, c.rate, c.dividend, c.kappa, c.theta, c.sigma, c.rho, c.v0),
                      c.maturity);
    const HestonAnalyticPrice g = slice.price(c.strike, c.put);

    const auto bySpot = [&](double s) { return priceOf(c, s, vol, c.maturity); };
    const auto byVol = [&](double v) { return priceOf(c, c.spot, v, c.maturity); };
    const auto byMaturity = [&](double t) { return priceOf(c, c.spot, vol, t); };
    // The step follows √T because the price bends over a narrower range of spots at short
    // maturities: about 0.0138 at one week, 0.55 at thirty years.
    const double hs = 1e-3 * c.spot * std::sqrt(c.maturity);
    const double delta = firstDifference(bySpot, c.spot, hs);
    const double gamma = secondDifference(bySpot, c.spot, hs);
    const double vega = firstDifference(byVol, vol, 1e-3);
    // Calendar time runs against time to maturity, hence the minus. A step relative to T keeps the
    // lowest point at 0.96T, above zero.
    const double theta = -firstDifference(byMaturity, c.maturity, 0.02 * c.maturity);
    EXPECT_NEAR(g.delta, delta, 1e-7 * (1 + std::fabs(delta))) << c.what;
    // The absolute 1e-9 keeps the bound from vanishing when the Greek is close to zero.
    EXPECT_NEAR(g.gamma, gamma, 1e-6 * std::fabs(gamma) + 1e-9) << c.what;
    EXPECT_NEAR(g.vega, vega, 1e-6 * std::fabs(vega) + 1e-9) << c.what;
    EXPECT_NEAR(g.theta, theta, 1e-6 * std::fabs(theta) + 1e-9) << c.what;
  }
}

}  // namespace
}  // namespace Tarvik
