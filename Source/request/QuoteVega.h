#pragma once

#include <array>
#include <vector>

#include "Calibration/HestonCalibration.h"

namespace Tarvik {

// How the fit's optimum moves with the quotes.
enum class FitCurvature {
  full,         // JᵀJ + Σ r_i ∇²r_i: the normal equations' own Jacobian
  gaussNewton,  // JᵀJ alone (exact only for residuals of 0)
};

// The sensitivity of a price to each quote's vol through the model fitted to
// the quotes: at the optimum the normal equations Jᵀr = 0 hold, and by the
// implicit-function theorem dp*/dq_j = (JᵀJ + Σ r_i ∇²r_i)⁻¹ J_jᵀ (r_i the
// model vol less the quote's, J_j its row of the Jacobian in κ, θ, σ, ρ, v0);
// with the price's gradient g in the same numbers, dV/dq_j = J_j·(H⁻¹g). The
// second-order term is the central difference of the analytic Jacobian
// (steps 1e-4 of each number, of ρ 1e-4). One number per quote, in their
// order; their sum is the price's sensitivity to a parallel shift of the
// surface. The fit must be calibrateHeston's for these quotes and spot.
// Raises where the fit is held at a bound (the optimum is then no solution
// of the normal equations) or where H is singular (a number the quotes leave
// free).
std::vector<double> quoteSensitivities(double spot, const std::vector<MarketQuote>& quotes,
                                       const CalibrationResult& fit, const std::array<double, 5>& priceByModel,
                                       FitCurvature curvature = FitCurvature::full);

}  // namespace Tarvik
