#include "Calibration/PiecewiseCfGradient.h"

#include "Calibration/CfDual.h"
#include "Calibration/HestonCfGradient.h"

#include <cmath>

namespace Tarvik {

namespace {

using C = std::complex<double>;
// Derivatives in ξ (d[0]), σ² (d[1]) and the D a piece starts from (d[2]).
using Dual = CfDual<3>;

}  // namespace

void piecewiseCfGradient(const IndexedCfPiece* pieces, int pieceCount, double v0, int v0Place, double u, C& psi,
                         C* dLnPsi, int count) {
  if (pieceCount == 1) {
    // No D from later pieces: the one-piece form has fewer derivatives to carry.
    const HestonCfPiece& p = pieces[0].piece;
    const HestonCfGradient g = hestonCfGradient({p.kappa, p.theta, p.sigma, p.rho, v0, p.length}, u);
    for (int j = 0; j < count; ++j) dLnPsi[j] = 0.0;
    const int places[5] = {pieces[0].kappa, pieces[0].theta, pieces[0].sigma, pieces[0].rho, v0Place};
    for (int k = 0; k < 5; ++k) dLnPsi[places[k]] += g.dLnPsi[static_cast<std::size_t>(k)];
    psi = g.psi;
    return;
  }
  const double a = u * u + 0.25;
  const C half(0.5, u);  // ξ = κ - σρ·(1/2 + iu)
  C D = 0.0, lnC = 0.0;
  C dD[maxCfNumbers];
  for (int j = 0; j < count; ++j) {
    dD[j] = 0.0;
    dLnPsi[j] = 0.0;  // ln C's derivatives until the end
  }
  const Dual one{1.0};
  for (int k = pieceCount - 1; k >= 0; --k) {
    const IndexedCfPiece& ip = pieces[k];
    const HestonCfPiece& p = ip.piece;
    const double L = p.length;
    const Dual xi = Dual::input(p.kappa - p.sigma * p.rho * half, 0);
    const Dual s2 = Dual::input(p.sigma * p.sigma, 1);
    const Dual start = Dual::input(D, 2);
    // As piecewiseHestonCf: w = D - D- decays from w0 with 1/(1 + y).
    const Dual radicand = xi * xi + C(a) * s2;
    const C dv = rootRightHalf(radicand.v);
    const Dual d = apply(radicand, dv, divide(0.5, dv));
    const Dual lower = C(-a) * (one / (xi + d));
    const Dual w0 = start - lower;
    const Dual dT = C(L) * d;
    const C ev = exponential(-dT.v);
    const C oneMinusEv = std::norm(dT.v) < 0.25 ? -expm1(-dT.v) : 1.0 - ev;
    const Dual e = apply(dT, ev, -ev);
    const Dual oneMinusE = apply(dT, oneMinusEv, ev);
    const Dual q = oneMinusE / d;
    const Dual y = C(-0.5) * s2 * w0 * q;
    const Dual Dk = lower + w0 * (e / (one + y));
    const Dual A = C(L) * lower + w0 * q * log1pOverDual(y);  // this piece's ln C is κθ·A

    const double kt = p.kappa * p.theta;
    // Through the D the later pieces leave.
    for (int j = 0; j < count; ++j) {
      dLnPsi[j] += kt * A.d[2] * dD[j];
      dD[j] *= Dk.d[2];
    }
    // Through this piece's own numbers: ∂ξ/∂κ = 1, ∂ξ/∂σ = -ρ(1/2 + iu),
    // ∂ξ/∂ρ = -σ(1/2 + iu), ∂σ²/∂σ = 2σ.
    const C bySigmaXi = -p.rho * half, byRhoXi = -p.sigma * half;
    const double bySigmaS2 = 2.0 * p.sigma;
    dD[ip.kappa] += Dk.d[0];
    dLnPsi[ip.kappa] += p.theta * A.v + kt * A.d[0];
    dLnPsi[ip.theta] += p.kappa * A.v;
    dD[ip.sigma] += Dk.d[0] * bySigmaXi + Dk.d[1] * bySigmaS2;
    dLnPsi[ip.sigma] += kt * (A.d[0] * bySigmaXi + A.d[1] * bySigmaS2);
    dD[ip.rho] += Dk.d[0] * byRhoXi;
    dLnPsi[ip.rho] += kt * A.d[0] * byRhoXi;
    D = Dk.v;
    lnC += kt * A.v;
  }
  psi = exponential(lnC + D * v0);
  for (int j = 0; j < count; ++j) dLnPsi[j] += v0 * dD[j];
  dLnPsi[v0Place] += D;
}

void addJumpsGradient(const CfJumps& jumps, double maturity, double u, C& psi, C* dLnPsi) {
  const C iz(0.5, u);
  const C z2(u * u - 0.25, -u);
  const double nu = jumps.mean, delta = jumps.vol, lambdaT = jumps.intensity * maturity;
  const double growth = std::exp(nu + 0.5 * delta * delta);  // E[e^jump]
  const C E = exponential(iz * nu - 0.5 * delta * delta * z2);
  const C rate = E - 1.0 - iz * (growth - 1.0);
  psi *= exponential(lambdaT * rate);
  dLnPsi[jumps.intensityPlace] += maturity * rate;
  dLnPsi[jumps.meanPlace] += lambdaT * iz * (E - growth);
  dLnPsi[jumps.volPlace] += -lambdaT * delta * (z2 * E + iz * growth);
}

}  // namespace Tarvik
