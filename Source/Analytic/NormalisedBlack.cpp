#include "Analytic/NormalisedBlack.h"

#include "Analytic/Erfcx.h"
#include "Analytic/QuietPolicy.h"

#include <boost/math/special_functions/erf.hpp>

#include <cmath>
#include <numbers>

namespace Tarvik {

namespace {

const double sqrtTwoPi = std::sqrt(2.0 * std::numbers::pi);
const double logSqrtTwoPi = std::log(sqrtTwoPi);

// Below this s/2 the series in s converges to rounding within 24 terms.
constexpr double smallHalfVol = 0.21;
constexpr int seriesTerms = 24;

// Y(z) = Φ(z)/φ(z) for z ≤ 0.
double millsRatio(double z) { return std::sqrt(0.5 * std::numbers::pi) * erfcx(-z / std::numbers::sqrt2); }

// Y(h+t) - Y(h-t) = 2·Σ_{k odd} Y^(k)(h)·t^k/k!, with Y^(k)(h) = ∫ u^k e^{hu-u²/2} du
// positive moments, M_{k+1} = h·M_k + k·M_{k-1}. Run upward the recurrence
// loses about h² in M_1 and e^{|x|/2} in the sum (x = 2ht), so the series
// serves |x| < 1 only; the loss in M_1 is also the sensitivity of b to s there,
// so an implied volatility from it loses nothing.
// Beyond this |h| the moments come from their asymptotic series instead, whose
// terms fall by (2n+k)²/h² at least a factor 30 apart.
constexpr double asymptoticMoments = 30.0;

// M_k(h) ~ Σ_n (-1)^n (2n-1)!!·(2n+1)···(2n+k)·|h|^{-(2n+1+k)} for h → -∞.
double asymptoticMoment(int k, double h) {
  const double a = -h;
  double term = 1.0;
  for (int j = 1; j <= k; ++j) {
    term *= j / a;
  }
  term /= a;
  double sum = term;
  for (int n = 1; n < 40 && std::fabs(term) > 1e-18 * std::fabs(sum); ++n) {
    term *= -(2.0 * n + k - 1.0) * (2.0 * n + k) / (2.0 * n * a * a);
    sum += term;
  }
  return sum;
}

// The terms fall at least as t²/((k+1)(k+2)) times a bounded ratio of moments:
// a term below 1e-17 of the sum ends it.
constexpr double seriesEnd = 1e-17;

// 1/((k+1)(k+2)) for odd k: the factorials of t^k/k! without a division.
constexpr double nextPower[] = {1.0 / 6,   1.0 / 20,  1.0 / 42,  1.0 / 72,  1.0 / 110, 1.0 / 156,
                                1.0 / 210, 1.0 / 272, 1.0 / 342, 1.0 / 420, 1.0 / 506, 1.0 / 600};

double smallVolSeries(double h, double t) {
  double sum = 0.0;
  double power = t;  // t^k/k!
  const double t2 = t * t;
  if (h < -asymptoticMoments) {
    for (int k = 1; k <= seriesTerms; k += 2) {
      const double term = asymptoticMoment(k, h) * power;
      sum += term;
      if (std::fabs(term) < seriesEnd * sum) {
        break;
      }
      power *= t2 * nextPower[k / 2];
    }
    return 2.0 * sum;
  }
  double previous = millsRatio(h);
  double current = 1.0 + h * previous;  // M_1
  // Two recurrence steps per odd term: M_{k+1} = h·M_k + k·M_{k-1}, M_{k+2} = h·M_{k+1} + (k+1)·M_k.
  for (int k = 1; k <= seriesTerms; k += 2) {
    const double term = current * power;
    sum += term;
    if (std::fabs(term) < seriesEnd * sum) {
      break;
    }
    power *= t2 * nextPower[k / 2];
    const double even = h * current + k * previous;
    previous = even;
    current = h * even + (k + 1.0) * current;
  }
  return 2.0 * sum;
}

}  // namespace

double normalCdf(double z) { return 0.5 * boost::math::erfc(-z / std::numbers::sqrt2, quietPolicy()); }

double logNormalisedVega(double x, double s) {
  const double h = x / s;
  const double t = 0.5 * s;
  return -0.5 * (h * h + t * t) - logSqrtTwoPi;
}

BlackTerms normalisedBlackTerms(double x, double s) {
  const double h = x / s;
  const double t = 0.5 * s;
  const double exponent = -0.5 * (h * h + t * t);
  if (t < smallHalfVol && x > -1.0) {
    return {exponent, smallVolSeries(h, t), true};
  }
  if (h + t <= 0.0) {
    return {exponent, millsRatio(h + t) - millsRatio(h - t), true};
  }
  // e^{x/2}·Φ(-h-t) + e^{-x/2}·Φ(h-t), each term the vega times a Mills ratio.
  return {exponent, millsRatio(-h - t) + millsRatio(h - t), false};
}

NormalisedBlack normalisedBlack(double x, double s) {
  if (x > 0.0) {
    const double value = normalisedBlack(-x, s).value + 2.0 * std::sinh(0.5 * x);
    return {value, std::log(value)};
  }
  if (!(s > 0.0)) {
    return {0.0, -HUGE_VAL};
  }
  const BlackTerms terms = normalisedBlackTerms(x, s);
  if (!terms.below) {
    const double value = std::exp(0.5 * x) - std::exp(terms.exponent) / sqrtTwoPi * terms.ratio;
    return {value, std::log(value)};
  }
  // b = φ-factor · ratio; the product keeps the digits that exp(ln b) would lose.
  const double logValue = terms.exponent - logSqrtTwoPi + std::log(terms.ratio);
  const double value =
      terms.exponent > -700.0 ? std::exp(terms.exponent) / sqrtTwoPi * terms.ratio : std::exp(logValue);
  return {value, logValue};
}

double normalisedBlackComplement(double x, double s) {
  if (!(s > 0.0)) {
    return std::exp(0.5 * x);
  }
  const BlackTerms terms = normalisedBlackTerms(x, s);
  const double part = std::exp(terms.exponent) / sqrtTwoPi * terms.ratio;
  // Below the inflection point b is at most half the bound: the difference keeps its digits.
  return terms.below ? std::exp(0.5 * x) - part : part;
}

}  // namespace Tarvik
