#pragma once

#include <cstdint>
#include <vector>

#include "Precise/Extrapolation.h"
#include "Precise/PriceAndGreeks.h"

namespace Tarvik {

class Product;
struct HestonParams;

// The adaptive pricing and what it went through, for the caller and the tests.
struct LadderReport {
  PriceAndGreeks result;
  std::vector<Rung> rungs;
  LadderEstimate estimate;
  std::int64_t work = 0;  // node-steps over all rungs
};

// True where the variance's volatility is too small for its diffusion to show
// on the ladder's grids (2κθ/σ² above 1000, σ = 0 included): there the rungs
// are priced with a diffusion of the grid's scale (withGridVarianceDiffusion).
bool varianceWithoutDiffusion(const HestonParams& params);

// The result record of values read off a grid.
PriceAndGreeks priceAndGreeksOf(const NodeGreeks& values, double error, const GridSize& grid);

// Prices on ever finer grids of one family, from coarse, until the error
// estimate of the extrapolation ladder is at most `tolerance`. Raises the
// accuracy text when the next rung would take the work past maxNodeSteps.
LadderReport priceToTolerance(const Product& product, const HestonParams& params, double tolerance,
                              const StopQuery& stopRequested, std::int64_t maxNodeSteps);

}  // namespace Tarvik
