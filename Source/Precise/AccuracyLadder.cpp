#include "Precise/AccuracyLadder.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "Precise/GridVarianceDiffusion.h"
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

// Above this 2κθ/σ² the variance's diffusion is negligible on every rung:
// its direction is a pure transport whose Galerkin error is a sawtooth at v0
// (measured: +0.07 at v0 and -0.10 at the next node on 16 variance intervals,
// σ = 0), uneven from rung to rung. There the rungs get a grid-scale variance
// diffusion (withGridVarianceDiffusion). Measured on the at-the-money call and
// put of κ 2, θ 0.04, ρ -0.7 and 0: below σ 0.012 (1111) the plain rungs
// needed a midpoint estimate; the smoothed ones, from σ 0.003 to 0.0126,
// converge at second order under the ordinary estimate, as the plain ones do
// from σ 0.013 (947) up.
constexpr double varianceDiffusionRatio = 1000.0;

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

bool varianceWithoutDiffusion(const HestonParams& params) {
  return 2.0 * params.kappa * params.theta > varianceDiffusionRatio * params.sigma * params.sigma;
}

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
  // Without variance diffusion the smoothed rungs were measured with the
  // unit's own steps (the probe's coarse rungs would be plain ones). Early
  // exercise converges below second order in time, so the probe's split into
  // second-order terms does not hold there: an American keeps the unit's steps.
  TimeStepChoice choice;
  if (!varianceWithoutDiffusion(params) && kindOf(product) != ProductKind::american) {
    choice = chooseTimeSteps(product, params, domain, unit, options, stopRequested);
    unit.timeSteps = choice.stepsPerUnit;
  }
  // The probe's pricings on the ladder's own grids are its first rungs.
  auto probed = [&](std::int32_t multiple) -> const Rung* {
    if (choice.stepsPerUnit != choice.fewest) {
      return nullptr;
    }
    for (const Rung& r : choice.fewestRungs) {
      if (r.multiple == multiple) {
        return &r;
      }
    }
    return nullptr;
  };
  // Without variance diffusion the rungs converge at second order once
  // smoothed, and the ordinary estimate holds for them; unsmoothed ones keep
  // the midpoint estimate. Not for an American: its smoothed rungs settled
  // 2.4e-3 from the price for an estimate of 1.9e-4 (a put of σ 1e-4, v0 = θ
  // 0.04, at 1e-3), where plain ones reach the work limit and say so.
  const bool smoothed = varianceWithoutDiffusion(params) && kindOf(product) != ProductKind::american &&
                        gridVarianceDiffusionFits(params, domain.variance.grid(ladder[0]));
  // The fitted-order price where the orders above 2 rise was measured on
  // vanillas; the barrier and touch products' rungs keep order 2 (a no-touch's
  // price moved 8e-5 further from its reference with it).
  const bool fitRisingOrders = kindOf(product) == ProductKind::vanilla && !varianceWithoutDiffusion(params);
  LadderReport report;
  report.estimate.error = std::numeric_limits<double>::infinity();
  GridSize lastGrid;
  for (const std::int32_t multiple : ladder) {
    const GridSize grid = unitGrid(domain, unit, multiple);
    const std::int64_t work = gridWork(grid, options);
    if (report.work + work > maxNodeSteps) {
      break;
    }
    const Rung* known = probed(multiple);
    GridPricing pricing;
    if (known != nullptr) {
      pricing.values = known->values;
      pricing.grid = grid;
    } else {
      const HestonParams rungParams =
          smoothed ? withGridVarianceDiffusion(params, domain.variance.grid(multiple)) : params;
      pricing = priceOnGrid(product, rungParams, domain, grid, multiple, options, stopRequested);
    }
    report.work += work;
    lastGrid = pricing.grid;
    // A price past double precision stays so on finer grids: it is returned
    // for the caller's text rather than laddered to the work limit.
    if (!std::isfinite(pricing.values.price)) {
      report.result = priceAndGreeksOf(pricing.values, pricing.values.price, lastGrid);
      return report;
    }
    report.rungs.push_back(Rung{multiple, pricing.values});
    report.estimate =
        estimateFromRungs(report.rungs, varianceWithoutDiffusion(params) && !smoothed, fitRisingOrders);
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
