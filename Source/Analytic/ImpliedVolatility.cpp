#include "Analytic/ImpliedVolatility.h"

#include "Analytic/Erfcx.h"
#include "Analytic/InverseNormalGuess.h"
#include "Analytic/NormalisedBlack.h"
#include "Analytic/QuietPolicy.h"
#include "Analytic/RationalCubic.h"
#include "VecMat/ErrorText.h"

#include <boost/math/special_functions/erf.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

namespace Tarvik {

namespace {

constexpr int maxSteps = 60;
constexpr double stepTolerance = 4.0 * std::numeric_limits<double>::epsilon();
const double sqrtTwoPi = std::sqrt(2.0 * std::numbers::pi);
const double logSqrtTwoPi = std::log(sqrtTwoPi);
const double sqrtThree = std::sqrt(3.0);

// Householder step of third order from the Newton step nu = -g/g' and g'', g''' over g'.
double householderStep(double nu, double r2, double r3) {
  return nu * (1.0 + 0.5 * r2 * nu) / (1.0 + nu * (r2 + r3 * nu / 6.0));
}

// b''/b' and b'''/b' in s: from ln b' = -(x²/s² + s²/4)/2 + const.
// Through h = x/s and h/s, so that tiny s at x = 0 gives no 0/0.
void vegaRatios(double x, double s, double& r2, double& r3) {
  const double h = x / s;
  const double hs = h / s;
  const double q = h * hs - 0.25 * s;
  r2 = q;
  r3 = q * q - 3.0 * hs * hs - 0.25;
}

// The slow, robust path, for moneyness beyond the branches' range and as the
// last resort: near the bound (nearBound) g = ln(e^{x/2} - b(s)) - target,
// decreasing; elsewhere g = ln b(s) - target, increasing and concave: below the
// inflection point, and above it while b is less than half its bound.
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
    double next = s + householderStep(-g / (sign * v), r2, r3);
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

double bracketedImpliedVol(double x, double beta, double upper) {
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
  const double guess =
      std::max(sc, -2.0 * std::numbers::sqrt2 * boost::math::erfc_inv(2.0 - rest / upper, quietPolicy()));
  if (beta < 0.5 * upper) {
    // ln(e^{x/2} - b) would lose the digits of a small b: stay on ln b.
    return householder(x, std::log(beta), guess, sc, std::numeric_limits<double>::infinity(), false);
  }
  return householder(x, std::log(rest), guess, sc, std::numeric_limits<double>::infinity(), true);
}

// The start's four branches in β: below b_l, [b_l, b_c], [b_c, b_u], above b_u.
// The two middle ones share the objective b - β; the wings have their own,
// each nearly linear in s there: the reciprocal of ln b in the lower wing, the
// log of what is left to the bound in the upper one.
enum class Branch { lower, middle, upper };

// Beyond this |x| the vega at the inflection point, e^{x/2}/√(2π), underflows.
constexpr double largestMoneyness = 1400.0;

// A fourth-order step of relative size δ leaves an error of about δ⁴: a step
// below this fraction of s ends the iteration. The start is close enough that
// this takes one or two steps; the bracket and the robust path are safeguards.
constexpr double stepEnough = 1e-5;
constexpr int maxSafeguardedSteps = 8;

// Around the inflection point the start is within about 3e-3, and the
// objective b - β has cheap higher derivatives: there a step solves its Taylor
// polynomial of degree five (the error after it is about the sixth power of
// the one before), so that one step is enough below this fraction of s; up to
// the larger one where the series' last term, about what it leaves out, is
// below an ulp of s (on a dense grid such steps end within the price's own
// rounding; without that test, 1e4 ulps off near s_u).
constexpr double sixthOrderStepEnough = 1e-3;
constexpr double sixthOrderStepWithSmallTail = 5e-3;
constexpr double smallTail = 2e-16;

// δ with b(s + δ) = β to fifth order, by reversion of the series
// b(s + δ) - b(s) = b'·(δ + a2·δ² + … + a5·δ⁵) in the Newton step nu, where
// a_k = P_k/k! and P_k = b^(k)/b' are the complete Bell polynomials of the
// derivatives of ln b' = -(x²/s² + s²/4)/2. False, and no δ, where the series
// would not converge fast (|a2·nu| ≥ 0.1): the Householder step then. tail is
// the size of the series' last term, b5·nu⁶.
bool middleStep(double x, double s, double l1, double p3, double nu, double& delta, double& tail) {
  const double a2 = 0.5 * l1;
  if (!(std::fabs(a2 * nu) < 0.1)) {
    return false;
  }
  const double h = x / s;
  const double hs = h / s;
  const double l2 = -3.0 * hs * hs - 0.25;
  const double l3 = 12.0 * hs * hs / s;
  const double l4 = -5.0 * l3 / s;
  const double l1Squared = l1 * l1;
  const double a3 = p3 * (1.0 / 6.0);
  const double a4 = (l1Squared * l1 + 3.0 * l1 * l2 + l3) * (1.0 / 24.0);
  const double a5 = (l1Squared * l1Squared + 6.0 * l1Squared * l2 + 4.0 * l1 * l3 + 3.0 * l2 * l2 + l4) * (1.0 / 120.0);
  const double a2Squared = a2 * a2;
  const double b3 = 2.0 * a2Squared - a3;
  const double b4 = -5.0 * a2Squared * a2 + 5.0 * a2 * a3 - a4;
  const double b5 = 14.0 * a2Squared * a2Squared - 21.0 * a2Squared * a3 + 6.0 * a2 * a4 + 3.0 * a3 * a3 - a5;
  delta = nu * (1.0 + nu * (-a2 + nu * (b3 + nu * (b4 + nu * b5))));
  const double nu2 = nu * nu;
  tail = std::fabs(b5 * nu2 * nu2 * nu2);
  return true;
}

// b_c/b'(s_c) = Y(0) - Y(-s_c) = √(π/2)·(1 - erfcx(√|x|)); for small √|x| from
// erfcx's Taylor series, 1 - erfcx(z) = -Σ_{n≥1} (-z)^n/Γ(n/2 + 1), which keeps
// the relative digits that the difference would lose (to 1e-12 below 0.05).
double inflectionRatio(double a) {
  const double z = std::sqrt(a);
  const double rest = z < 0.05 ? z * (2.0 * std::numbers::inv_sqrtpi -
                                      z * (1.0 - z * (4.0 / 3.0 * std::numbers::inv_sqrtpi -
                                                      z * (0.5 - z * (8.0 / 15.0 * std::numbers::inv_sqrtpi -
                                                                      z * (1.0 / 6.0 - z * (16.0 / 105.0 * std::numbers::inv_sqrtpi -
                                                                                            z / 24.0)))))))
                               : 1.0 - erfcx(z);
  return std::sqrt(0.5 * std::numbers::pi) * rest;
}

struct Start {
  Branch branch;
  double s, lo, hi;  // the start and the root's bracket
};

// The four-branch start: rational cubic interpolation of s(β) between the
// inflection point s_c = √(2|x|) and the points s_l, s_u where its tangent
// meets 0 and the bound; in the wings, of a function of s that inverts in
// closed form and behaves as β there.
Start startOf(double x, double beta, double upper) {
  const double a = -x;
  const double sc = std::sqrt(2.0 * a);
  const double vc = upper / sqrtTwoPi;  // b'(s_c) = e^{-|x|/2}/√(2π)
  const double mc = inflectionRatio(a);
  const double bc = vc * mc;
  if (beta <= bc) {
    const double sl = sc - mc;  // s_c - b_c/b'(s_c)
    const BlackTerms tl = sl > 0.0 ? normalisedBlackTerms(x, sl) : BlackTerms{-HUGE_VAL, 0.0, true};
    const double vl = std::exp(tl.exponent) / sqrtTwoPi;
    const double bl = vl * tl.ratio;
    if (!(beta < bl)) {
      // s(β) on [b_l, b_c] with s'' = 0 at the inflection point.
      const double lo = sl > 0.0 ? sl : 0.0;
      const RationalCubic f = fitRationalCubic(bl, bc, lo, sc, 1.0 / vl, 1.0 / vc, 0.0, false);
      return {Branch::middle, f((beta - bl) / (bc - bl), (bc - beta) / (bc - bl)), lo, sc};
    }
    // f(s) = 2π|x|/(3√3)·Φ(z)³, z = -|x|/(√3 s), is b(s)·(1 + O(s²)) as s → 0:
    // f(β) on [0, b_l] with f(0) = 0, f'(0) = 1, f''(0) = 0.
    const double z = -a / (sqrtThree * sl);
    const double density = std::exp(-0.5 * z * z) / sqrtTwoPi;
    const double cdf = 0.5 * erfcx(-z / std::numbers::sqrt2) * sqrtTwoPi * density;
    const double scale = 2.0 * std::numbers::pi * a / (3.0 * sqrtThree);
    const double dfds = 2.0 * std::numbers::pi * a * a / (3.0 * sl * sl) * cdf * cdf * density;
    // f''(β) at b_l from f''/f' = z'·(2φ/Φ - z) - 2/s in s, less b''/b' = x²/s³ - s/4.
    const double dz = -z / sl;
    const double curvature = dfds / (vl * vl) * (dz * (2.0 * density / cdf - z) - 2.0 / sl - (a * a / (sl * sl * sl) - 0.25 * sl));
    const RationalCubic f = fitRationalCubic(0.0, bl, 0.0, scale * cdf * cdf * cdf, 1.0, dfds / vl, curvature, false);
    const double p = std::cbrt(f(beta / bl, (bl - beta) / bl) / scale);
    const double s = p > 0.0 && p < 0.5 ? -a / (sqrtThree * inverseNormalCdfGuess(p)) : 0.5 * sl;
    return {Branch::lower, s, 0.0, sl};
  }
  const double su = sc + sqrtTwoPi - mc;  // s_c + (e^{x/2} - b_c)/b'(s_c)
  const BlackTerms tu = normalisedBlackTerms(x, su);
  const double vu = std::exp(tu.exponent) / sqrtTwoPi;
  const double cu = tu.below ? upper - vu * tu.ratio : vu * tu.ratio;  // e^{x/2} - b_u
  const double bu = upper - cu;
  if (beta <= bu) {
    // s(β) on [b_c, b_u] with s'' = 0 at the inflection point.
    const RationalCubic f = fitRationalCubic(bc, bu, sc, su, 1.0 / vc, 1.0 / vu, 0.0, true);
    return {Branch::middle, f((beta - bc) / (bu - bc), (bu - beta) / (bu - bc)), sc, su};
  }
  // f(s) = Φ(-s/2) is (e^{x/2} - β)/2 to first order at the bound: f(β) on
  // [b_u, e^{x/2}] with f' = -1/2 and f'' = 0 at the bound.
  const double w = su / (2.0 * std::numbers::sqrt2);
  const double density = std::exp(-w * w) / sqrtTwoPi;  // φ(s_u/2)
  const double fu = 0.5 * erfcx(w) * sqrtTwoPi * density;
  const double dfu = -0.5 * density / vu;
  const RationalCubic f = fitRationalCubic(bu, upper, fu, 0.0, dfu, -0.5, 0.0, false);
  const double fb = f((beta - bu) / cu, (upper - beta) / cu);
  const double s = fb > 0.0 && fb < 0.5 ? -2.0 * inverseNormalCdfGuess(fb) : 2.0 * su;
  return {Branch::upper, s, su, std::numeric_limits<double>::infinity()};
}

}  // namespace

namespace {

struct LogAndSlope {
  double log;
  double slope;  // its derivative in s
};

// ln p and b'/p of the part p of the price that the terms give over the vega
// (direct: p = vega·ratio) or of its complement to the bound, upper - vega·ratio.
LogAndSlope logAndSlope(const BlackTerms& t, bool direct, double upper) {
  if (direct) {
    return {t.exponent - logSqrtTwoPi + std::log(t.ratio), 1.0 / t.ratio};
  }
  const double vega = std::exp(t.exponent) / sqrtTwoPi;
  const double part = upper - vega * t.ratio;
  return {std::log(part), vega / part};
}

// normalisedImpliedVol with the bound e^{x/2} given: a caller that has F/K takes it from a square root.
double normalisedImpliedVol(double x, double beta, double upper) {
  if (!(beta >= 0.0)) {
    raiseError("the price is below the intrinsic value: no volatility gives it");
  }
  if (!(beta < upper)) {
    raiseError("the price is at or above the upper bound of a European option: no volatility gives it");
  }
  if (beta == 0.0) {
    return 0.0;
  }
  if (!(-x <= largestMoneyness)) {
    return bracketedImpliedVol(x, beta, upper);
  }
  Start start = startOf(x, beta, upper);
  double s = start.s;
  double lo = start.lo;
  double hi = start.hi;
  // A start at an end of the bracket (β at b_l, b_c or b_u) is the root there.
  if (!(s >= lo && s <= hi && s > 0.0)) {
    s = std::isfinite(hi) ? 0.5 * (lo + hi) : 2.0 * lo;
  }
  const double logBeta = start.branch == Branch::lower ? std::log(beta) : 0.0;
  const double logRest = start.branch == Branch::upper ? std::log(upper - beta) : 0.0;
  for (int step = 1; step <= maxSafeguardedSteps; ++step) {
    const BlackTerms t = normalisedBlackTerms(x, s);
    double q2 = 0.0;
    double q3 = 0.0;
    vegaRatios(x, s, q2, q3);
    // The Newton step nu and g''/g', g'''/g' of the branch's objective g.
    double nu = 0.0;
    double r2 = 0.0;
    double r3 = 0.0;
    bool rootAbove = false;
    bool sixthOrder = false;
    double middleDelta = 0.0;
    double tail = 0.0;
    if (start.branch == Branch::lower) {
      // g = 1/ln b - 1/ln β; L = ln b, v = L' = b'/b.
      const LogAndSlope part = logAndSlope(t, t.below, upper);
      const double logB = part.log;
      const double v = part.slope;
      rootAbove = logB < logBeta;
      nu = logB * (logBeta - logB) / (logBeta * v);
      const double l2 = q2 - v;                           // L''/L'
      const double l3 = q3 - 3.0 * v * q2 + 2.0 * v * v;  // L'''/L'
      r2 = l2 - 2.0 * v / logB;
      r3 = l3 - 6.0 * l2 * v / logB + 6.0 * v * v / (logB * logB);
    } else if (start.branch == Branch::middle) {
      // g = b - β.
      const double vega = std::exp(t.exponent) / sqrtTwoPi;
      const double b = t.below ? vega * t.ratio : upper - vega * t.ratio;
      rootAbove = b < beta;
      nu = (beta - b) / vega;
      r2 = q2;
      r3 = q3;
      sixthOrder = middleStep(x, s, q2, q3, nu, middleDelta, tail);
    } else {
      // g = ln(e^{x/2} - β) - ln c, c = e^{x/2} - b; w = g' = b'/c.
      const LogAndSlope part = logAndSlope(t, !t.below, upper);
      const double logC = part.log;
      const double w = part.slope;
      rootAbove = logC > logRest;
      nu = (logC - logRest) / w;
      r2 = q2 + w;
      r3 = q3 + 3.0 * w * q2 + 2.0 * w * w;
    }
    if (nu == 0.0) {
      return s;
    }
    (rootAbove ? lo : hi) = s;
    double next = s + (sixthOrder ? middleDelta : householderStep(nu, r2, r3));
    // A step out of the bracket halves it instead, and says nothing about convergence.
    bool bisected = false;
    if (!(next >= lo && next <= hi)) {
      next = std::isfinite(hi) ? 0.5 * (lo + hi) : 2.0 * s;
      bisected = true;
    }
    const double change = bisected ? hi - lo : std::fabs(next - s);
    s = next;
    if (change <= (bisected ? stepTolerance : (sixthOrder ? sixthOrderStepEnough : stepEnough)) * s ||
        (sixthOrder && !bisected && change <= sixthOrderStepWithSmallTail * s && tail <= smallTail * s)) {
      return s;
    }
  }
  return bracketedImpliedVol(x, beta, upper);
}

}  // namespace

double normalisedImpliedVol(double x, double beta) { return normalisedImpliedVol(x, beta, std::exp(0.5 * x)); }

BlackPriceBounds blackPriceBounds(double spot, double rate, double dividend, double maturity, bool isCall,
                                  double strike) {
  BlackPriceBounds b{};
  b.discount = std::exp(-rate * maturity);
  const double prepaid = spot * std::exp(-dividend * maturity);  // S·e^{-qT}
  // F = S·e^{-qT}/e^{-rT}: two exponentials for the three factors, unless the
  // discount has lost its digits to underflow.
  b.forward = b.discount >= std::numeric_limits<double>::min() ? prepaid / b.discount
                                                                 : spot * std::exp((rate - dividend) * maturity);
  const double sign = isCall ? 1.0 : -1.0;
  // An in-the-money option is its intrinsic value plus the out-of-the-money one.
  // sign·ln(F/K) > 0 without the logarithm.
  const double ratio = b.forward / strike;
  const bool inTheMoney = isCall ? ratio > 1.0 : ratio < 1.0;
  const double strikePart = strike * b.discount;
  b.lower = inTheMoney ? sign * (prepaid - strikePart) : 0.0;
  b.upper = isCall ? prepaid : strike * b.discount;
  // Each of S·e^{-qT} and K·e^{-rT}, as any program computes it in double
  // precision, is off by up to about 2 + |qT| (or 2 + |rT|) half-ulps of
  // itself: the exponential's one or two, the product's one, and the
  // exponent's own rounding magnified by its size; their difference by a
  // half-ulp more. Two such computations differ by up to twice that. Whether
  // the option is in the money is part of it: the room holds for a bound of 0.
  constexpr double ulp = std::numeric_limits<double>::epsilon();
  b.lowerRounding = ulp * ((2.0 + std::fabs(dividend * maturity)) * std::fabs(prepaid) +
                           (2.0 + std::fabs(rate * maturity)) * std::fabs(strikePart) + std::fabs(b.lower));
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
  const double ratio = forward / strike;
  const double x = std::log(ratio);
  const double root = std::sqrt(ratio);  // √(FK)/K, and e^{-|x|/2} = √(F/K) or its reciprocal
  const double intrinsic = bounds.lower;
  const double bound = bounds.upper;
  if (price < intrinsic - bounds.lowerRounding) {
    raiseError("the price is below the option's intrinsic value on the forward: no volatility gives it");
  }
  // Within the rounding of a computed bound the time value is not there to
  // invert: volatility 0 gives that price back as closely as the bound is known.
  if (price <= (intrinsic > 0.0 ? intrinsic + bounds.lowerRounding : 0.0)) {
    return 0.0;
  }
  if (price >= bound) {
    raiseError(std::string("the price is at or above ") + (isCall ? "the discounted forward" : "the discounted strike") +
               ", the upper bound of a European " + (isCall ? "call" : "put") + ": no volatility gives it");
  }
  const double beta = (price - intrinsic) / (discount * strike * root);
  return normalisedImpliedVol(-std::fabs(x), beta, ratio < 1.0 ? root : 1.0 / root) / std::sqrt(maturity);
}

}  // namespace Tarvik
