/*
 * Measures finished prices, obtained through whole pricing requests, against reference values. It
 * first ties the references themselves to Black-Scholes limits, then checks that the error of
 * vanillas and barrier products shrinks on a finer grid and that put-call parity holds. The errors
 * are printed, so a run also shows how much room the bounds leave.
 */
#include <gtest/gtest.h>

#include <gsl/gsl_cdf.h>

#include <cmath>
#include <cstdio>

#include "ReferencePrices.h"
#include "RequestFixture.h"

using namespace Tarvik;

namespace {

// Discounted price on the spot, with dividend yield q; s and T must be positive.
double blackScholesCall(double S, double K, double r, double q, double s, double T) {
  const double d1 = (std::log(S / K) + (r - q + 0.5 * s * s) * T) / (s * std::sqrt(T));
  return S * std::exp(-q * T) * gsl_cdf_ugaussian_P(d1) - K * std::exp(-r * T) * gsl_cdf_ugaussian_P(d1 - s * std::sqrt(T));
}

// The request reads the model by position, so this order matters and differs from the field order
// of a HestonModel initialiser at no point.
MatrixPtr modelOf(const HestonModel& m) {
  return columnOf({m.spot, m.rate, m.dividend, m.maturity, m.kappa, m.theta, m.sigma, m.rho, m.v0});
}

// callPut is 1 for a call and 0 for a put, the reverse of the isPut flag of the product classes.
// Vanillas pass 0 for both barriers.
double femPrice(const char* name, const HestonModel& m, int callPut, double strike, double lower, double upper,
                double v, double x, double t) {
  // The first cell of the result is the price at the model's spot and variance.
  return (*priceRequest(name, modelOf(m), columnOf({v, x, t, 0}), callPut, strike, lower, upper, 0))(0, 0);
}

struct Grid {
  double variance, logSpot, time;
};

// Ordered from coarse to fine, as the error tests compare each grid with the one before; every
// count doubles.
const Grid ladder[] = {{20, 60, 50}, {40, 120, 100}};

}  // namespace

TEST(ReferencePrices, AgreeWithBlackScholesLimits) {
  // A Heston model with almost no variance of variance is Black-Scholes at sqrt(theta).
  const HestonModel frozen{100, 0.03, 0.01, 1.0, 2.0, 0.04, 1e-3, 0.0, 0.04};
  // The volatility is 0.2 = √0.04, and v0 equals theta, so the variance starts at its mean and
  // hardly moves.
  EXPECT_NEAR(hestonCall(frozen, 110), blackScholesCall(100, 110, 0.03, 0.01, 0.2, 1.0), 1e-4);
  // Far barriers touch nothing.
  EXPECT_NEAR(blackScholesDoubleNoTouch(100, 0.03, 0.0, 0.2, 0.5, 1e-3, 1e5), std::exp(-0.03 * 0.5), 1e-6);
  EXPECT_NEAR(blackScholesDoubleKnockOutCall(100, 100, 0.03, 0.01, 0.2, 0.5, 1e-3, 1e5),
              blackScholesCall(100, 100, 0.03, 0.01, 0.2, 0.5), 1e-6);
}

TEST(Accuracy, VanillaErrorFallsAsTheGridIsRefined) {
  const HestonModel m{100, 0.05, 0.0, 1.0, 2.0, 0.04, 0.3, -0.7, 0.04};
  for (int callPut : {1, 0}) {
    const double reference = callPut == 1 ? hestonCall(m, 100) : hestonPut(m, 100);
    // Infinity lets the first grid pass, so the comparison starts to bite at the second.
    double previous = INFINITY;
    for (const Grid& g : ladder) {
      const double error = std::fabs(femPrice("Vanilla", m, callPut, 100, 0, 0, g.variance, g.logSpot, g.time) - reference);
      std::printf("vanilla %s grid (%g, %g, %g): reference %.6f, error %.2e\n", callPut == 1 ? "call" : "put",
                  g.variance, g.logSpot, g.time, reference, error);
      EXPECT_LT(error, previous);
      previous = error;
    }
    // After the loop this holds the error of the finest grid.
    EXPECT_LT(previous, 3e-3);
  }
}

TEST(Accuracy, PutCallParity) {
  const HestonModel m{100, 0.04, 0.02, 0.75, 1.5, 0.05, 0.4, -0.5, 0.06};
  for (double strike : {90.0, 100.0, 115.0}) {
    const double call = femPrice("Vanilla", m, 1, strike, 0, 0, 20, 60, 50);
    const double put = femPrice("Vanilla", m, 0, strike, 0, 0, 20, 60, 50);
    // For strike 100 this is 100·exp(-0.015) - 100·exp(-0.03), about 1.467.
    const double parity = m.spot * std::exp(-m.dividend * m.maturity) - strike * std::exp(-m.rate * m.maturity);
    // Call and put are solved separately with different boundary conditions, so parity holds up to
    // the grid error and not exactly.
    EXPECT_NEAR(call - put, parity, 0.03) << "strike " << strike;
    EXPECT_NEAR(call, hestonCall(m, strike), 0.05) << "strike " << strike;
  }
}

TEST(Accuracy, BarrierProductsNearTheBlackScholesLimit) {
  // Variance all but frozen at theta: the barrier values of Black-Scholes at sqrt(theta).
  const HestonModel m{100, 0.03, 0.01, 0.5, 2.0, 0.04, 1e-3, 0.0, 0.04};
  const double dnt = blackScholesDoubleNoTouch(100, 0.03, 0.01, 0.2, 0.5, 80, 125);
  const double knockOut = blackScholesDoubleKnockOutCall(100, 100, 0.03, 0.01, 0.2, 0.5, 80, 125);
  double previousDnt = INFINITY;
  double previousKnockOut = INFINITY;
  for (const Grid& g : ladder) {
    // Call flag and strike are just placeholders here, as the no-touch payoff uses neither.
    const double dntError = std::fabs(femPrice("DNT", m, 1, 100, 80, 125, g.variance, g.logSpot, g.time) - dnt);
    const double knockOutError =
        std::fabs(femPrice("Barrier", m, 1, 100, 80, 125, g.variance, g.logSpot, g.time) - knockOut);
    std::printf("grid (%g, %g, %g): DNT %.6f error %.2e, knock-out call %.6f error %.2e\n", g.variance, g.logSpot,
                g.time, dnt, dntError, knockOut, knockOutError);
    EXPECT_LT(dntError, previousDnt);
    EXPECT_LT(knockOutError, previousKnockOut);
    previousDnt = dntError;
    previousKnockOut = knockOutError;
  }
  // The bounds apply to the finest grid and are absolute: the no-touch pays at most 1, while the
  // knock-out call can pay up to 25.
  EXPECT_LT(previousDnt, 1e-4);
  EXPECT_LT(previousKnockOut, 2e-3);
}
