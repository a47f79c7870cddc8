#pragma once

#include <array>
#include <vector>

#include "Precise/PriceAndGreeks.h"

namespace Tarvik {

class Product;
struct HestonParams;

// The scheme's sensitivities beyond its read-off greeks, on the grid of the
// pricing `priced` (the ladder's finest rung, or the fixed grid): that grid,
// its sizes and its domain, is held while one number moves, so that no node
// moves with the bump and the difference is the discrete solution's own
// derivative. Central differences: rate and dividend yield by ±1e-4, κ, θ, σ
// by ±1e-3 of themselves, ρ by ±1e-3 (less near ±1). The PDE does not see
// v0, which only picks the node read: ∂V/∂v0 is the read-off vega's, vanna
// the three-point slope in variance of delta read at the nodes on either side
// of v0, volga from the three prices' curvature in variance.
struct SchemeBumps {
  double rho = 0.0, phi = 0.0, vanna = 0.0, volga = 0.0;
  double byKappa = 0.0, byTheta = 0.0, bySigma = 0.0, byRho = 0.0;
};

// Prices on the same frozen grid under other κ, θ, σ, ρ, v0 (each a list of
// five), to check what the bumps feed against a model moved by more than a
// bump (a refit): the value at another v0 is the quadratic through the nodes
// beside the priced v0 (three marches a model).
struct FrozenGridPrices {
  std::vector<std::array<double, 5>> models;
  std::vector<double> prices;
};

// fixedGrid: priced on the grid the cell asked for (asked holds its time
// steps), else on the ladder. Raises where the grid cannot be held: curves or
// cash dividends, pieces, the one-factor line (σ = 0), a variance smoothed
// for want of diffusion, v0 on the grid's lowest node.
SchemeBumps frozenGridBumps(const Product& product, const HestonParams& params, const PriceAndGreeks& priced,
                            bool fixedGrid, const GridSize& asked, const StopQuery& stopRequested,
                            FrozenGridPrices* alsoPriced = nullptr);

}  // namespace Tarvik
