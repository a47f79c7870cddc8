#pragma once

#include "Analytic/HestonCharacteristic.h"

#include <array>
#include <complex>

namespace Tarvik {

// The characteristic function of HestonCharacteristic.h with its logarithm's
// derivatives in the five model numbers, in the order κ, θ, σ, ρ, v0.
// κ and ρ enter only through ξ = κ - σρ(1/2 + iu), σ through ξ and σ², θ and v0
// linearly: ln ψ = κθ·A(ξ, σ²) + v0·D(ξ, σ²). A and D are carried with their
// derivatives in ξ and σ² through each step of the stable form (forward-mode
// differentiation by hand), then combined by the chain rule.
struct HestonCfGradient {
  std::complex<double> psi;
  std::array<std::complex<double>, 5> dLnPsi;  // ∂ ln ψ/∂(κ, θ, σ, ρ, v0)
};

HestonCfGradient hestonCfGradient(const HestonCfModel& m, double u);

}  // namespace Tarvik
