#include "Calibration/HestonCfGradient.h"

#include "Calibration/CfDual.h"

#include <cmath>

namespace Tarvik {

namespace {

using C = std::complex<double>;
// Derivatives in ξ (d[0]) and in σ² (d[1]).
using Dual = CfDual<2>;

}  // namespace

HestonCfGradient hestonCfGradient(const HestonCfModel& m, double u) {
  const double a = u * u + 0.25;  // z² + iz at z = u - i/2
  const double T = m.maturity;
  const C half(0.5, u);           // 1/2 + iu: ξ = κ - σρ·(1/2 + iu)
  const Dual xi = Dual::input(m.kappa - m.sigma * m.rho * half, 0);
  const Dual s2 = Dual::input(m.sigma * m.sigma, 1);
  const Dual one{1.0};

  const Dual radicand = xi * xi + C(a) * s2;
  const C dv = rootRightHalf(radicand.v);  // its real part is positive (HestonCharacteristic.cpp)
  const Dual d = apply(radicand, dv, divide(0.5, dv));
  const Dual inv = one / (xi + d);
  const Dual dT = C(T) * d;
  const C ev = exponential(-dT.v);
  const C oneMinusEv = std::norm(dT.v) < 0.25 ? -expm1(-dT.v) : 1.0 - ev;
  const Dual e = apply(dT, ev, -ev);
  const Dual oneMinusE = apply(dT, oneMinusEv, ev);
  const Dual g = C(-a) * s2 * inv * inv;
  const Dual D = C(-a) * inv * (oneMinusE / (one - g * e));
  const Dual yOverS2 = C(-a) * inv * inv * (oneMinusE / (one - g));
  const Dual y = s2 * yOverS2;
  const Dual l = log1pOverDual(y);
  const Dual A = C(-a * T) * inv - C(2.0) * yOverS2 * l;  // ln C = κθ·A

  const double kt = m.kappa * m.theta;
  const C byXi = kt * A.d[0] + m.v0 * D.d[0];
  const C byS2 = kt * A.d[1] + m.v0 * D.d[1];
  HestonCfGradient out;
  out.psi = exponential(kt * A.v + m.v0 * D.v);
  out.dLnPsi[0] = m.theta * A.v + byXi;                                  // κ
  out.dLnPsi[1] = m.kappa * A.v;                                         // θ
  out.dLnPsi[2] = -m.rho * half * byXi + 2.0 * m.sigma * byS2;           // σ
  out.dLnPsi[3] = -m.sigma * half * byXi;                                // ρ
  out.dLnPsi[4] = D.v;                                                   // v0
  return out;
}

}  // namespace Tarvik
