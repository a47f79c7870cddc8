#include "Analytic/HestonCharacteristic.h"

#include "Analytic/ComplexFunctions.h"

#include <cmath>

namespace Tarvik {

HestonCfValue hestonCf(const HestonCfModel& m, double u) {
  using C = std::complex<double>;
  const double a = u * u + 0.25;  // z² + iz at z = u - i/2
  const double s2 = m.sigma * m.sigma;
  const C xi(m.kappa - 0.5 * m.sigma * m.rho, -m.sigma * m.rho * u);
  const C d = rootRightHalf(xi * xi + s2 * a);  // Re = (κ - σρ/2)² + σ²(1 - ρ²)u² + σ²/4 > 0
  const C sum = xi + d;
  const C inv = divide(1.0, sum);
  const C dT = d * m.maturity;
  const C e = exponential(-dT);
  // 1 - e^{-dT}: the cancellation matters only for small |dT|.
  const C oneMinusE = std::norm(dT) < 0.25 ? -expm1(-dT) : 1.0 - e;
  const C g = -s2 * a * inv * inv;  // (ξ - d)/(ξ + d)
  const C D = -a * inv * divide(oneMinusE, 1.0 - g * e);
  // ln((1 - g·e)/(1 - g)) = ln(1 + y), y = g(1 - e)/(1 - g); y/σ² has no σ in a denominator.
  const C yOverS2 = -a * inv * inv * divide(oneMinusE, 1.0 - g);
  const C y = s2 * yOverS2;
  const C lnC = m.kappa * m.theta * (-a * m.maturity * inv - 2.0 * yOverS2 * log1pOver(y));
  const C dD = -0.5 * a - xi * D + 0.5 * s2 * D * D;
  HestonCfValue out;
  out.psi = exponential(lnC + D * m.v0);
  out.D = D;
  out.dLnPsiDT = m.kappa * m.theta * D + m.v0 * dD;
  return out;
}

}  // namespace Tarvik
