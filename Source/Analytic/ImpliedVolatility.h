#pragma once

namespace Tarvik {

// The normalised total volatility s = σ√T with normalisedBlack(x, s) = beta,
// for x ≤ 0 and 0 ≤ beta < e^{x/2}: s = 0 for beta = 0. A rational-cubic start
// in one of four branches around the inflection point s = √(2|x|), then one or
// two steps inside the branch's bracket (series reversion in the middle,
// third-order Householder steps in the wings), to full double precision.
// Throws std::runtime_error for beta outside [0, e^{x/2}).
double normalisedImpliedVol(double x, double beta);

// The prices a European option can have under Black-Scholes at some
// volatility: from the discounted intrinsic value of the forward (volatility 0,
// included) up to S·e^{-qT} for a call, K·e^{-rT} for a put (excluded).
// lowerRounding is how far another computation of the lower bound in double
// precision may lie from this one: a price no further from a computed lower
// bound (one above 0) is the bound, rounded; so is a price that far below 0.
struct BlackPriceBounds {
  double lower;
  double upper;
  double forward;        // S·e^{(r-q)T}
  double discount;       // e^{-rT}
  double lowerRounding;  // at least 0
};
BlackPriceBounds blackPriceBounds(double spot, double rate, double dividend, double maturity, bool isCall,
                                  double strike);

// The Black-Scholes volatility that gives this price of a European call
// (isCall) or put on a spot with continuous rate and dividend yield.
// A price at the discounted intrinsic value of the forward,
// max(±(S·e^{-qT} - K·e^{-rT}), 0), or within its rounding (lowerRounding:
// above or below a bound above 0, below a bound of 0), gives volatility 0:
// no time value that the bound's digits can tell.
// Throws std::runtime_error with a clear message for a price further below or at
// or above the upper bound (S·e^{-qT} for a call, K·e^{-rT} for a put), and for
// inputs that are not finite, a spot, strike or maturity that is not positive.
double impliedVolatility(double price, double spot, double rate, double dividend, double maturity, bool isCall,
                         double strike);

}  // namespace Tarvik
