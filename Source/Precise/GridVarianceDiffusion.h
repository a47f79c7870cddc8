#pragma once

#include <vector>

#include "products/HestonParams.h"

namespace Tarvik {

// Where the variance has next to no diffusion (varianceWithoutDiffusion) its
// direction is a pure transport, whose central Galerkin error is not smooth in
// the grid: it reaches v0 from the far variances, so the rungs converge
// unevenly and price and vega drift by turns (measured on the Black-Scholes-
// limit knock-out: vega 2.4 % off at 96 x 288 x 144, the price not within 1e-4
// at the work limit). A rung is priced with the volatility of variance raised
// to σ' = √(σ² + s²), s = 2h/√max(v0, θ) with h the grid's smaller variance
// spacing at v0, and the correlation lowered so that ρ'σ' = ρσ: only the
// variance's own diffusion grows, by s²·v/2, which damps the transport's
// grid-scale waves. s² shrinks like h², one more second-order term of the
// rungs that the extrapolation removes (with s = h the two second-order terms
// nearly cancelled and the rungs converged unevenly again).
HestonParams withGridVarianceDiffusion(const HestonParams& params, const std::vector<double>& variance);

// Whether σ' on the coarsest grid (and so on every finer one) keeps 2κθ/σ'² at
// least 2, so that no rung's rows at v = 0 change. Where it does not (κθ tiny
// against the grid's spacing: s would then have to stop shrinking with h, and
// a fixed s is a bias no extrapolation removes) the rungs stay as they are.
bool gridVarianceDiffusionFits(const HestonParams& params, const std::vector<double>& coarsest);

}  // namespace Tarvik
