#pragma once

#include <vector>

#include "products/HestonParams.h"

namespace Tarvik {

// Where the variance has next to no diffusion (varianceWithoutDiffusion) its
// direction is a pure transport, whose central Galerkin error is not smooth in
// the grid: it reaches v0 from the far variances, so the rungs converge
// unevenly, the price and vega drift by turns (measured on the Black-Scholes-
// limit knock-out: vega 2.4 % off at 96 x 288 x 144). The rungs are priced with
// the volatility of variance raised to σ' = √(σ² + s²), s = h/√max(v0, θ) with
// h the grid's variance spacing at v0 (at most √(κθ)), and the correlation
// lowered so that ρ'σ' = ρσ: only the variance's own diffusion grows, by s²,
// which shrinks like h² and so is one more second-order term of the rungs
// that the extrapolation removes. It damps the transport's grid-scale waves.
HestonParams withGridVarianceDiffusion(const HestonParams& params, const std::vector<double>& variance);

}  // namespace Tarvik
