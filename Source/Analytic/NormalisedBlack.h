#pragma once

namespace Tarvik {

// The Black price of a call over √(F·K), in the log-moneyness x = ln(F/K)
// and the total volatility s = σ√T ≥ 0:
//   b(x, s) = e^{x/2}·Φ(x/s + s/2) - e^{-x/2}·Φ(x/s - s/2).
// For x > 0 it is the out-of-the-money value at -x plus 2·sinh(x/2). The
// normalised put at x is the call at -x.
// Evaluated without cancellation or underflow: a series in s for small s, the
// scaled complementary error function (erfcx) in the lower wing and, above the
// inflection point s = √(2|x|), for what is left to the upper bound.
struct NormalisedBlack {
  double value;     // b(x, s), 0 where it underflows
  double logValue;  // ln b(x, s), finite wherever s > 0
};
NormalisedBlack normalisedBlack(double x, double s);

// b(x, s) for x ≤ 0 and s > 0 in the parts an inverse needs: the vega
// ∂b/∂s = e^exponent/√(2π), and the ratio of b (below) or of e^{x/2} - b
// (!below, from the inflection point up) to the vega. Each ratio is a sum of
// positive terms or a series, so it keeps its digits where b or e^{x/2} - b
// underflows or would cancel.
struct BlackTerms {
  double exponent;  // -(x²/s² + s²/4)/2
  double ratio;
  bool below;
};
BlackTerms normalisedBlackTerms(double x, double s);

// ln ∂b/∂s = -(x²/s² + s²/4)/2 - ln√(2π).
double logNormalisedVega(double x, double s);

// e^{x/2} - b(x, s) for x ≤ 0: what is left to the upper bound, without cancellation.
double normalisedBlackComplement(double x, double s);

// Φ(z) to full relative precision in both tails.
double normalCdf(double z);

}  // namespace Tarvik
