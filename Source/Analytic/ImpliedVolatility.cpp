#include "Analytic/ImpliedVolatility.h"

#include "Analytic/NormalisedBlack.h"
#include "Analytic/QuietPolicy.h"
#include "VecMat/ErrorText.h"

#include <boost/math/special_functions/erf.hpp>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>

namespace Tarvik {

namespace {

constexpr int maxSteps = 60;
constexpr double stepTolerance = 4.0 * std::numeric_limits<double>::epsilon();

// Householder step of third order from g and its derivatives over g'.
double householderStep(double g, double g1, double r2, double r3) {
  const double nu = -g / g1;
  return nu * (1.0 + 0.5 * r2 * nu) / (1.0 + nu * (r2 + r3 * nu / 6.0));
}

// b''/b' and b'''/b' in s: from ln b' = -(x²/s² + s²/4)/2 + const.
void vegaRatios(double x, double s, double& r2, double& r3) {
  const double q = x * x / (s * s * s) - 0.25 * s;
  r2 = q;
  r3 = q * q - 3.0 * x * x / (s * s * s * s) - 0.25;
}

// Near the bound (nearBound) g = ln(e^{x/2} - b(s)) - target, decreasing;
// elsewhere g = ln b(s) - target, increasing and concave: below the inflection
// point, and above it while b is less than half its bound.
double householder(double x, double target, double s, double lo, double hi, bool nearBound) {
  for (int i = 0; i < maxSteps; ++i) {
    // v = b'/b, or b'/c with c = e^{x/2} - b.
    double g = 0.0;
    double v = 0.0;
    if (nearBound) {
      const double c = normalisedBlackComplement(x, s);
      g = std::log(c) - target;
      v = std::exp(logNormalisedVega(x, s)) / c;
    } else {
      const NormalisedBlack b = normalisedBlack(x, s);
      g = b.logValue - target;
      v = std::exp(logNormalisedVega(x, s) - b.logValue);
    }
    if (g == 0.0) {
      return s;
    }
    ((g < 0.0) != nearBound ? lo : hi) = s;
    double q2 = 0.0;
    double q3 = 0.0;
    vegaRatios(x, s, q2, q3);
    // ln b:  g' = v,  g'' = v·q2 - v²,  g''' = v·q3 - 3v²·q2 + 2v³;
    // ln c:  g' = -v, g'' = -v·q2 - v², g''' = -v·q3 - 3v²·q2 - 2v³; r2, r3 over g'.
    const double sign = nearBound ? -1.0 : 1.0;
    const double r2 = q2 - sign * v;
    const double r3 = q3 - sign * (3.0 * v * q2 - 2.0 * sign * v * v);
    double next = s + householderStep(g, sign * v, r2, r3);
    if (!(next > lo && next < hi)) {
      next = std::isfinite(hi) ? 0.5 * (lo + hi) : 2.0 * s;
    }
    if (std::fabs(next - s) <= stepTolerance * s) {
      return next;
    }
    s = next;
  }
  return s;
}

}  // namespace

double normalisedImpliedVol(double x, double beta) {
  const double upper = std::exp(0.5 * x);
  if (!(beta >= 0.0)) {
    raiseError("the price is below the intrinsic value: no volatility gives it");
  }
  if (!(beta < upper)) {
    raiseError("the price is at or above the upper bound of a European option: no volatility gives it");
  }
  if (beta == 0.0) {
    return 0.0;
  }
  const double sc = std::sqrt(-2.0 * x);
  // At s = √(2|x|), h + t = 0: b = e^{x/2}/2 - e^{-x/2}·Φ(-s); only compared, so one Φ is enough.
  const double atInflection = 0.5 * upper - std::exp(-0.5 * x) * normalCdf(-sc);
  if (beta < atInflection || (sc > 0.0 && !(atInflection > 0.0))) {
    // Left of the root: ln b ≈ -x²/(2s²) overstates b for small s.
    const double logBeta = std::log(beta);
    const double guess = std::min(std::fabs(x) / std::sqrt(-2.0 * logBeta), sc);
    return householder(x, logBeta, guess, 0.0, sc, false);
  }
  // At x = 0, e^{x/2} - b = 2Φ(-s/2) exactly; elsewhere a start near the root.
  const double rest = upper - beta;
  const double guess = std::max(sc, -2.0 * std::numbers::sqrt2 * boost::math::erfc_inv(2.0 - rest / upper, quietPolicy()));
  if (beta < 0.5 * upper) {
    // ln(e^{x/2} - b) would lose the digits of a small b: stay on ln b.
    return householder(x, std::log(beta), guess, sc, std::numeric_limits<double>::infinity(), false);
  }
  return householder(x, std::log(rest), guess, sc, std::numeric_limits<double>::infinity(), true);
}

BlackPriceBounds blackPriceBounds(double spot, double rate, double dividend, double maturity, bool isCall,
                                  double strike) {
  BlackPriceBounds b{};
  b.forward = spot * std::exp((rate - dividend) * maturity);
  b.discount = std::exp(-rate * maturity);
  const double sign = isCall ? 1.0 : -1.0;
  // An in-the-money option is its intrinsic value plus the out-of-the-money one.
  const bool inTheMoney = sign * std::log(b.forward / strike) > 0.0;
  b.lower = inTheMoney ? sign * (spot * std::exp(-dividend * maturity) - strike * b.discount) : 0.0;
  b.upper = isCall ? spot * std::exp(-dividend * maturity) : strike * b.discount;
  return b;
}

double impliedVolatility(double price, double spot, double rate, double dividend, double maturity, bool isCall,
                         double strike) {
  if (!std::isfinite(price) || !std::isfinite(rate) || !std::isfinite(dividend)) {
    raiseError("the price, rate and dividend must be finite numbers");
  }
  if (!(spot > 0.0) || !std::isfinite(spot)) {
    raiseError("the spot must be a positive number");
  }
  if (!(strike > 0.0) || !std::isfinite(strike)) {
    raiseError("the strike must be a positive number");
  }
  if (!(maturity > 0.0) || !std::isfinite(maturity)) {
    raiseError("the maturity must be a positive number of years");
  }
  const BlackPriceBounds bounds = blackPriceBounds(spot, rate, dividend, maturity, isCall, strike);
  const double forward = bounds.forward;
  const double discount = bounds.discount;
  const double x = std::log(forward / strike);
  const double intrinsic = bounds.lower;
  const double bound = bounds.upper;
  if (price < intrinsic) {
    raiseError("the price is below the option's intrinsic value on the forward: no volatility gives it");
  }
  if (price >= bound) {
    raiseError(std::string("the price is at or above ") + (isCall ? "the discounted forward" : "the discounted strike") +
               ", the upper bound of a European " + (isCall ? "call" : "put") + ": no volatility gives it");
  }
  const double beta = (price - intrinsic) / (discount * std::sqrt(forward * strike));
  return normalisedImpliedVol(-std::fabs(x), beta) / std::sqrt(maturity);
}

}  // namespace Tarvik
