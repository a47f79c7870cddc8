#pragma once

namespace Tarvik {

// exp(z²)·erfc(z) for z ≥ 0 (and +∞) to about two ulps, without calling erfc
// or exp: piecewise polynomials below 30 (ErfcxTable.inc), the asymptotic
// series above.
double erfcx(double z);

}  // namespace Tarvik
