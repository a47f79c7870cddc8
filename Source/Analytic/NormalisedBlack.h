#pragma once

namespace Tarvik {

// The Black price of an out-of-the-money call over √(F·K), in the
// log-moneyness x = ln(F/K) ≤ 0 and the total volatility s = σ√T ≥ 0:
//   b(x, s) = e^{x/2}·Φ(x/s + s/2) - e^{-x/2}·Φ(x/s - s/2).
// A put at x is the call at -x; an in-the-money option adds 2·sinh(|x|/2).
// Evaluated without cancellation or underflow: a series in s for small s, the
// scaled complementary error function in the lower wing, Φ above it.
struct NormalisedBlack {
  double value;     // b(x, s), 0 where it underflows
  double logValue;  // ln b(x, s), finite wherever s > 0
};
NormalisedBlack normalisedBlack(double x, double s);

// ln ∂b/∂s = -(x²/s² + s²/4)/2 - ln√(2π).
double logNormalisedVega(double x, double s);

// e^{x/2} - b(x, s) for x ≤ 0: what is left to the upper bound, without cancellation.
double normalisedBlackComplement(double x, double s);

// Φ(z) to full relative precision in both tails.
double normalCdf(double z);

}  // namespace Tarvik
