#pragma once

#include "Analytic/HestonCharacteristic.h"

#include <complex>

namespace Tarvik {

// The most numbers the derivatives are taken in.
inline constexpr int maxCfNumbers = 24;

// One piece of a piecewise model (HestonCharacteristic.h) with the places of
// its κ, θ, σ, ρ among the numbers the derivatives are taken in; a number
// shared by several pieces has one place, and its derivative sums theirs.
struct IndexedCfPiece {
  HestonCfPiece piece;
  int kappa, theta, sigma, rho;
};

// ψ of piecewiseHestonCf (the pieces in order from today, their lengths adding
// up to the maturity) and ∂ ln ψ in each of `count` numbers, v0's at its
// place (count at most maxCfNumbers). The Riccati recursion back from maturity carries D's derivatives in
// every number of the later pieces: each piece's D and ln C are functions of
// its ξ, σ² and the D it starts from, differentiated by hand (CfDual.h).
void piecewiseCfGradient(const IndexedCfPiece* pieces, int pieceCount, double v0, int v0Place, double u,
                         std::complex<double>& psi, std::complex<double>* dLnPsi, int count);

// Bates's jumps: ψ times J, ln J = λT[e^{izν - δ²z²/2} - 1 - iz(e^{ν+δ²/2} - 1)]
// at z = u - i/2, with ln J's derivatives in λ, ν, δ added at their places.
struct CfJumps {
  double intensity, mean, vol;
  int intensityPlace, meanPlace, volPlace;
};
void addJumpsGradient(const CfJumps& jumps, double maturity, double u, std::complex<double>& psi,
                      std::complex<double>* dLnPsi);

}  // namespace Tarvik
