#pragma once

#include <cstdint>

namespace Tarvik {

// Which diagonal cuts each grid cell into its two triangles.
enum class CellDiagonal : std::int32_t { followCorrelation, falling, rising };

enum class DirectSolver : std::int32_t { sparseLuColamd, sparseLuNatural, banded, bySize };

// The choices of the scheme that its tests switch one at a time, to show what
// each is for; the pricing uses the defaults.
struct SchemeOptions {
  // Implicit-Euler half steps before Crank-Nicolson (each pair covers one step).
  std::int32_t eulerHalfSteps = 4;
  // The highest-variance edge: its cross flux in the matrix and the normal flux
  // of the far-field value in the load; with both off the edge is flux-free.
  bool topCrossFlux = true;
  bool topFarFieldFlux = true;
  // Payoff averaged over each node's cell rather than sampled at the node.
  bool averagedPayoff = true;
  // By size: the band LU up to bandedVarianceNodes variance nodes, Eigen's
  // sparse LU with COLAMD ordering above (measured; bench/NOTES.md).
  DirectSolver solver = DirectSolver::bySize;
  CellDiagonal diagonal = CellDiagonal::followCorrelation;
  // The v = 0 nodes take the transport equation that holds there, where
  // 2κθ < σ² (the Galerkin rows would admit a singular solution).
  bool zeroVarianceEquation = true;
  // The drift along log-spot in those rows differenced upwind; central
  // differences amplify the march next to a narrow cell (a spot near a barrier).
  bool upwindZeroVarianceDrift = true;
  // Solves a step under jumps, each taking the jumps' integral at the new
  // level from the one before (the first from the old level).
  std::int32_t jumpPasses = 2;
};

}  // namespace Tarvik
