#include "Precise/AccuracyLadder.h"

#include <cstdio>
#include <limits>
#include <string>

#include "Precise/PreciseDomain.h"
#include "Precise/SingleGridPricing.h"
#include "Precise/TimeStepChoice.h"
#include "VecMat/ErrorText.h"
#include "products/HestonParams.h"
#include "products/Product.h"

namespace Tarvik {

namespace {

// The ladder's multiples of the unit grid: ratios 1.5 and 4/3 in turn, so each
// rung costs about 2.4 to 3.4 times the one before and the whole ladder well
// under twice its last rung.
constexpr std::int32_t ladder[] = {2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64, 96, 128};

std::string shortNumber(double x) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3g", x);
  return text;
}

std::string gridText(const GridSize& g) {
  return std::to_string(g.varianceIntervals) + " x " + std::to_string(g.logSpotIntervals) + " x " +
         std::to_string(g.timeSteps);
}

}  // namespace

PriceAndGreeks priceAndGreeksOf(const NodeGreeks& values, double error, const GridSize& grid) {
  PriceAndGreeks r;
  r.price = values.price;
  r.delta = values.delta;
  r.gamma = values.gamma;
  r.vega = values.vega;
  r.theta = values.theta;
  r.error = error;
  r.grid = grid;
  return r;
}

LadderReport priceToTolerance(const Product& product, const HestonParams& params, double tolerance,
                              const StopQuery& stopRequested, std::int64_t maxNodeSteps) {
  const SchemeOptions options;
  GridUnit unit;
  const PreciseDomain domain = preciseDomain(product, params, unit);
  unit.timeSteps = timeStepsPerUnit(product, params, domain, unit, options, stopRequested);
  LadderReport report;
  report.estimate.error = std::numeric_limits<double>::infinity();
  GridSize lastGrid;
  for (const std::int32_t multiple : ladder) {
    const GridSize grid = unitGrid(domain, unit, multiple);
    const std::int64_t work = gridWork(grid, options);
    if (report.work + work > maxNodeSteps) {
      break;
    }
    const GridPricing pricing = priceOnGrid(product, params, domain, grid, multiple, options, stopRequested);
    report.work += work;
    lastGrid = pricing.grid;
    report.rungs.push_back(Rung{multiple, pricing.values});
    report.estimate = estimateFromRungs(report.rungs);
    if (report.estimate.trusted && report.estimate.error <= tolerance) {
      report.result = priceAndGreeksOf(report.estimate.values, report.estimate.error, lastGrid);
      return report;
    }
  }
  raiseError("the accuracy asked (" + shortNumber(tolerance) + ") was not reached within the work limit of " +
             shortNumber(static_cast<double>(maxNodeSteps)) + " node-steps: the error estimate is " +
             shortNumber(report.estimate.error) + " at the grid " + gridText(lastGrid));
}

}  // namespace Tarvik
