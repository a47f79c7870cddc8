/*
 * Prices a slice under Heston by handing the quadrature the characteristic function with its
 * log-derivatives, and the expected total variance with its slopes.
 */
#include "Calibration/SurfaceSlice.h"

#include "Calibration/HestonCfGradient.h"

#include <cmath>

namespace Tarvik {

void SurfaceSlice::evaluate(const HestonNumbers& model, std::vector<SliceValue>& out) {
  const double kappa = model[0], theta = model[1], v0 = model[4];
  const double T = maturity();
  // w = θT + (v0 - θ)·B, B = (1 - e^{-κT})/κ, and its derivatives.
  const double decay = std::exp(-kappa * T);
  // expm1 keeps the digits that 1 - e^{-κT} would lose to cancellation at small κT.
  const double B = -std::expm1(-kappa * T) / kappa;
  const double variance = theta * T + (v0 - theta) * B;
  // σ and ρ have zero slopes because the expected variance does not depend on them.
  const std::array<double, 5> varianceSlope{(v0 - theta) * (T * decay - B) / kappa, T - B, 0.0, 0.0, B};
  const HestonCfModel cf{model[0], model[1], model[2], model[3], model[4], T};
  auto at = [&cf](double u, Complex& psi, Slopes& dLnPsi) {
    const HestonCfGradient g = hestonCfGradient(cf, u);
    psi = g.psi;
    dLnPsi = g.dLnPsi;
  };
  SliceQuadrature<5>::evaluate(at, 5, variance, varianceSlope, out);
}

}  // namespace Tarvik
