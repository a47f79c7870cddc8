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
struct BlackPriceBounds {
  double lower;
  double upper;
  double forward;   // S·e^{(r-q)T}
  double discount;  // e^{-rT}
};
BlackPriceBounds blackPriceBounds(double spot, double rate, double dividend, double maturity, bool isCall,
                                  double strike);

// The Black-Scholes volatility that gives this price of a European call
// (isCall) or put on a spot with continuous rate and dividend yield.
// A price exactly at the discounted intrinsic value of the forward,
// max(±(S·e^{-qT} - K·e^{-rT}), 0), gives volatility 0: no time value.
// Throws std::runtime_error with a clear message for a price below that or at
// or above the upper bound (S·e^{-qT} for a call, K·e^{-rT} for a put), and for
// inputs that are not finite, a spot, strike or maturity that is not positive.
double impliedVolatility(double price, double spot, double rate, double dividend, double maturity, bool isCall,
                         double strike);

}  // namespace Tarvik
