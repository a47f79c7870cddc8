#include "ReferencePrices.h"

#include <gsl/gsl_errno.h>
#include <gsl/gsl_integration.h>
#include <gsl/gsl_math.h>

#include <cmath>
#include <complex>
#include <stdexcept>

namespace {

using complex = std::complex<double>;

struct Integrand {
  const HestonModel* m;
  double strike;
  int j;  // 1 or 2: the two probabilities of the closed form
};

// Characteristic functions in the form that avoids the branch-cut discontinuity
// of the complex logarithm for long maturities.
double probabilityIntegrand(double phi, void* data) {
  const Integrand& in = *static_cast<const Integrand*>(data);
  const HestonModel& m = *in.m;
  const complex i(0.0, 1.0);
  const double u = in.j == 1 ? 0.5 : -0.5;
  const double b = in.j == 1 ? m.kappa - m.rho * m.sigma : m.kappa;
  const double s2 = m.sigma * m.sigma;
  const complex beta = b - m.rho * m.sigma * i * phi;
  const complex d = std::sqrt(beta * beta - s2 * (2.0 * u * i * phi - phi * phi));
  const complex g = (beta - d) / (beta + d);
  const complex e = std::exp(-d * m.maturity);
  const complex C = (m.rate - m.dividend) * i * phi * m.maturity +
                    m.kappa * m.theta / s2 * ((beta - d) * m.maturity - 2.0 * std::log((1.0 - g * e) / (1.0 - g)));
  const complex D = (beta - d) / s2 * (1.0 - e) / (1.0 - g * e);
  const complex f = std::exp(C + D * m.v0 + i * phi * std::log(m.spot));
  return std::real(std::exp(-i * phi * std::log(in.strike)) * f / (i * phi));
}

double probability(const HestonModel& m, double strike, int j) {
  Integrand in{&m, strike, j};
  gsl_function F{&probabilityIntegrand, &in};
  gsl_integration_workspace* w = gsl_integration_workspace_alloc(2000);
  double result = 0.0;
  double error = 0.0;
  gsl_error_handler_t* old = gsl_set_error_handler_off();
  // The integrand is finite at 0 but evaluating it there divides by zero.
  const int status = gsl_integration_qagiu(&F, 1e-10, 1e-13, 1e-11, 2000, w, &result, &error);
  gsl_set_error_handler(old);
  gsl_integration_workspace_free(w);
  if (status != GSL_SUCCESS && error > 1e-9) {
    throw std::runtime_error("reference integration failed");
  }
  return 0.5 + result / M_PI;
}

// The integral of exp(c·y)·sin(b·y) from y0 to y1.
double expSinIntegral(double c, double b, double y0, double y1) {
  const auto antiderivative = [c, b](double y) {
    return std::exp(c * y) * (c * std::sin(b * y) - b * std::cos(b * y)) / (c * c + b * b);
  };
  return antiderivative(y1) - antiderivative(y0);
}

// e^{-rT} E[payoff(L·e^{X_T}) ; no barrier touched], X = ln(S/L) with drift nu and volatility s,
// for payoff = a·S_T + c on [ln(from/L), ln(U/L)], as a series over the eigenfunctions of the interval.
double absorbedExpectation(double spot, double rate, double dividend, double s, double T, double lower, double upper,
                           double from, double spotWeight, double constant) {
  const double nu = rate - dividend - 0.5 * s * s;
  const double alpha = nu / (s * s);
  const double l = std::log(upper / lower);
  const double x = std::log(spot / lower);
  const double y0 = std::log(std::max(from, lower) / lower);
  double sum = 0.0;
  for (int n = 1; n <= 2000; ++n) {
    const double b = n * M_PI / l;
    const double decay = std::exp(-0.5 * s * s * b * b * T);
    if (decay < 1e-300) {
      break;
    }
    const double weight = spotWeight * lower * expSinIntegral(alpha + 1.0, b, y0, l) +
                          constant * expSinIntegral(alpha, b, y0, l);
    sum += std::sin(b * x) * decay * weight;
  }
  return std::exp(-rate * T) * std::exp(-alpha * x - nu * nu * T / (2.0 * s * s)) * (2.0 / l) * sum;
}

}  // namespace

double hestonCall(const HestonModel& m, double strike) {
  return m.spot * std::exp(-m.dividend * m.maturity) * probability(m, strike, 1) -
         strike * std::exp(-m.rate * m.maturity) * probability(m, strike, 2);
}

double hestonPut(const HestonModel& m, double strike) {
  // Parity of the reference itself; the tests check the pricer's own parity separately.
  return hestonCall(m, strike) - m.spot * std::exp(-m.dividend * m.maturity) +
         strike * std::exp(-m.rate * m.maturity);
}

double blackScholesDoubleNoTouch(double spot, double rate, double dividend, double s, double maturity, double lower,
                                 double upper) {
  return absorbedExpectation(spot, rate, dividend, s, maturity, lower, upper, lower, 0.0, 1.0);
}

double blackScholesDoubleKnockOutCall(double spot, double strike, double rate, double dividend, double s,
                                      double maturity, double lower, double upper) {
  return absorbedExpectation(spot, rate, dividend, s, maturity, lower, upper, strike, 1.0, -strike);
}
