#include "Calibration/HestonCfGradient.h"

#include "Analytic/ComplexFunctions.h"

#include <cmath>

namespace Tarvik {

namespace {

using C = std::complex<double>;

// A value with its derivatives in ξ (x) and in σ² (s); every step below is
// holomorphic in both, so complex derivatives compose by the chain rule.
struct Dual {
  C v, x, s;
};

Dual operator+(const Dual& a, const Dual& b) { return {a.v + b.v, a.x + b.x, a.s + b.s}; }
Dual operator-(const Dual& a, const Dual& b) { return {a.v - b.v, a.x - b.x, a.s - b.s}; }
Dual operator*(const Dual& a, const Dual& b) {
  return {a.v * b.v, a.x * b.v + a.v * b.x, a.s * b.v + a.v * b.s};
}
Dual operator*(C k, const Dual& a) { return {k * a.v, k * a.x, k * a.s}; }
Dual operator/(const Dual& a, const Dual& b) {
  const C q = divide(a.v, b.v);
  const C inv = divide(1.0, b.v);
  return {q, (a.x - q * b.x) * inv, (a.s - q * b.s) * inv};
}
// The chain rule for f(a) with f(a.v) = value and f'(a.v) = slope.
Dual apply(const Dual& a, C value, C slope) { return {value, slope * a.x, slope * a.s}; }

// d/dz of ln(1+z)/z: (1/(1+z) - ln(1+z)/z)/z, by its series near 0 where that cancels.
C log1pOverSlope(C z, C l) {
  if (std::abs(z) < 3e-3) {
    // -1/2 + 2z/3 - 3z²/4 + 4z³/5 - 5z⁴/6 + 6z⁵/7: the next term is below 1e-15.
    C sum = 6.0 / 7.0;
    sum = sum * z - 5.0 / 6.0;
    sum = sum * z + 4.0 / 5.0;
    sum = sum * z - 3.0 / 4.0;
    sum = sum * z + 2.0 / 3.0;
    return sum * z - 0.5;
  }
  return divide(divide(1.0, 1.0 + z) - l, z);
}

}  // namespace

HestonCfGradient hestonCfGradient(const HestonCfModel& m, double u) {
  const double a = u * u + 0.25;  // z² + iz at z = u - i/2
  const double T = m.maturity;
  const C half(0.5, u);           // 1/2 + iu: ξ = κ - σρ·(1/2 + iu)
  const Dual xi{m.kappa - m.sigma * m.rho * half, 1.0, 0.0};
  const Dual s2{m.sigma * m.sigma, 0.0, 1.0};
  const Dual one{1.0, 0.0, 0.0};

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
  const C lv = log1pOver(y.v);
  const Dual l = apply(y, lv, log1pOverSlope(y.v, lv));
  const Dual A = C(-a * T) * inv - C(2.0) * yOverS2 * l;  // ln C = κθ·A

  const double kt = m.kappa * m.theta;
  const C byXi = kt * A.x + m.v0 * D.x;
  const C byS2 = kt * A.s + m.v0 * D.s;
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
