#pragma once

#include <array>

#include "products/HestonParams.h"

namespace Tarvik {

// The European's sensitivities to the model's numbers that the price's own
// quadrature (Analytic/HestonSlice.h) does not give: ∂V/∂(κ, θ, σ, ρ, v0),
// ∂²V/∂S∂v0 and ∂²V/∂v0², from the same Lewis integral less its Black-Scholes
// control variate, each the integral of the characteristic function times the
// derivative of its logarithm (Calibration/HestonCfGradient.h), the control
// variate's part in closed form. Constant κ, θ, σ, ρ; Bates's jumps ride on
// the function as a factor that no model number moves.
struct HestonModelGreeks {
  std::array<double, 5> byModel{};  // ∂V/∂κ, ∂V/∂θ, ∂V/∂σ, ∂V/∂ρ, ∂V/∂v0
  double spotByV0 = 0.0;            // ∂²V/∂S∂v0
  double v0ByV0 = 0.0;              // ∂²V/∂v0²
  double error = 0.0;               // the largest quadrature estimate of the seven, absolute
};

// Raises for pieces (HestonParams::pieces) and for a model without variance
// (v0 = θ = 0 and no jumps); the model is otherwise as HestonSlice takes it.
// The same for a put and a call: their difference moves with none of these.
HestonModelGreeks hestonModelGreeks(const HestonParams& model, double maturity, double strike,
                                    double tolerance = 1e-13);

}  // namespace Tarvik
