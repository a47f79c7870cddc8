#include "Precise/PrecisePricer.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "Precise/AccuracyLadder.h"
#include "Precise/Parities.h"
#include "Precise/PreciseDomain.h"
#include "Precise/SingleGridPricing.h"
#include "VecMat/ErrorText.h"
#include "products/BarrierSides.h"
#include "products/DoubleBarrier.h"
#include "products/HestonParams.h"
#include "products/KnockIn.h"
#include "products/Product.h"
#include "products/Touch.h"

namespace Tarvik {

namespace {

bool knockedOut(const Product& product, const HestonParams& params) {
  return !hasVanillaEdges(product) &&
         !(params.spot > product.lowerBarrier && params.spot < product.upperBarrier);
}

PriceAndGreeks priceFixedGrid(const Product& product, const HestonParams& params, const GridSize& grid,
                              const StopQuery& stopRequested, std::int64_t maxNodeSteps) {
  const SchemeOptions options;
  if (grid.varianceIntervals < 2 || grid.logSpotIntervals < 4 || grid.timeSteps < 4) {
    raiseError("the grid is too small: at least 2 variance intervals, 4 log-spot intervals and 4 time steps");
  }
  // The companion grid of half the sizes gives the error estimate.
  const GridSize half{std::max(2, grid.varianceIntervals / 2), std::max(4, grid.logSpotIntervals / 2),
                      std::max(4, grid.timeSteps / 2)};
  const std::int64_t work = gridWork(grid, options) + gridWork(half, options);
  if (work > maxNodeSteps) {
    raiseError("the grid is too large: " + std::to_string(work) + " node-steps, limit " + std::to_string(maxNodeSteps));
  }
  const GridUnit unit;
  const PreciseDomain domain = preciseDomain(product, params, unit);
  const GridPricing coarse = priceOnGrid(product, params, domain, half, 0, options, stopRequested);
  const GridPricing fine = priceOnGrid(product, params, domain, grid, 0, options, stopRequested);
  // Order 2 over the ratio of the log-spot intervals, the finest direction.
  const double ratio = static_cast<double>(fine.grid.logSpotIntervals) / coarse.grid.logSpotIntervals;
  const double error = std::fabs(fine.values.price - coarse.values.price) / (ratio * ratio - 1.0);
  return priceAndGreeksOf(fine.values, error, fine.grid);
}

}  // namespace

PriceAndGreeks pricePrecise(const Product& product, const HestonParams& params, const AccuracyGoal& goal,
                            const StopQuery& stopRequested, std::int64_t maxNodeSteps) {
  if (kindOf(product) == ProductKind::knockIn) {
    return priceKnockIn(static_cast<const KnockIn&>(product), params, goal, stopRequested, maxNodeSteps);
  }
  if (kindOf(product) == ProductKind::touch) {
    return priceTouch(static_cast<const Touch&>(product), params, goal, stopRequested, maxNodeSteps);
  }
  if (knockedOut(product, params)) {
    PriceAndGreeks r;
    r.price = kindOf(product) == ProductKind::barrier ? static_cast<const DoubleBarrier&>(product).rebate : 0.0;
    return r;
  }
  if (goal.fixedGrid) {
    return priceFixedGrid(product, params, goal.grid, stopRequested, maxNodeSteps);
  }

  return priceToTolerance(product, params, goal.tolerance, stopRequested, maxNodeSteps).result;
}

}  // namespace Tarvik
