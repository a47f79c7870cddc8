#include "Precise/PrecisePricer.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "Precise/AccuracyLadder.h"
#include "Precise/PreciseDomain.h"
#include "Precise/SingleGridPricing.h"
#include "VecMat/ErrorText.h"
#include "products/DoubleBarrier.h"
#include "products/HestonParams.h"
#include "products/Product.h"

namespace Tarvik {

namespace {

bool knockedOut(const Product& product, const HestonParams& params) {
  return kindOf(product) != ProductKind::vanilla &&
         !(params.spot > product.lowerBarrier && params.spot < product.upperBarrier);
}

// Each companion grid halves one direction (at least 2 variance intervals, 4
// log-spot intervals and 4 time steps), so the smallest grid that every
// direction can halve is 4 x 8 x 8.
constexpr GridSize smallestFixedGrid{4, 8, 8};

GridSize halvedIn(const GridSize& g, int direction) {
  GridSize h = g;
  if (direction == 0) h.varianceIntervals = g.varianceIntervals / 2;
  if (direction == 1) h.logSpotIntervals = g.logSpotIntervals / 2;
  if (direction == 2) h.timeSteps = g.timeSteps / 2;
  return h;
}

double intervalsIn(const GridSize& g, int direction) {
  const std::int32_t n[] = {g.varianceIntervals, g.logSpotIntervals, g.timeSteps};
  return static_cast<double>(n[direction]);
}

PriceAndGreeks priceFixedGrid(const Product& product, const HestonParams& params, const GridSize& grid,
                              const StopQuery& stopRequested, std::int64_t maxNodeSteps) {
  const SchemeOptions options;
  if (grid.varianceIntervals < smallestFixedGrid.varianceIntervals ||
      grid.logSpotIntervals < smallestFixedGrid.logSpotIntervals || grid.timeSteps < smallestFixedGrid.timeSteps) {
    raiseError("the grid is too small: at least 4 variance intervals, 8 log-spot intervals and 8 time steps, so "
               "that the error estimate can halve each of them");
  }
  std::int64_t work = gridWork(grid, options);
  for (int d = 0; d < 3; ++d) {
    work += gridWork(halvedIn(grid, d), options);
  }
  if (work > maxNodeSteps) {
    raiseError("the grid is too large: " + std::to_string(work) + " node-steps, limit " + std::to_string(maxNodeSteps));
  }
  const GridUnit unit;
  const PreciseDomain domain = preciseDomain(product, params, unit);
  const GridPricing fine = priceOnGrid(product, params, domain, grid, 0, options, stopRequested);
  // The error in each direction from a companion halved in that direction
  // alone, order 2 over the ratio of the intervals the grids got; their sum is
  // the estimate, since the directions' errors may cancel in the price.
  double error = 0.0;
  for (int d = 0; d < 3; ++d) {
    const GridPricing coarse = priceOnGrid(product, params, domain, halvedIn(grid, d), 0, options, stopRequested);
    const double ratio = intervalsIn(fine.grid, d) / intervalsIn(coarse.grid, d);
    error += std::fabs(fine.values.price - coarse.values.price) / (ratio * ratio - 1.0);
  }
  return priceAndGreeksOf(fine.values, error, fine.grid);
}

}  // namespace

PriceAndGreeks pricePrecise(const Product& product, const HestonParams& params, const AccuracyGoal& goal,
                            const StopQuery& stopRequested, std::int64_t maxNodeSteps) {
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
