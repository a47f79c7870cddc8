#pragma once

namespace Tarvik {

// Φ⁻¹(p) for 0 < p ≤ 1/2 to about 1e-9 relative (P. J. Acklam's rational
// approximations), down to the smallest doubles: a starting point for Newton
// or Householder steps, not a final value.
double inverseNormalCdfGuess(double p);

}  // namespace Tarvik
