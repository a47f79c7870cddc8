#include "request/FrozenGridBumps.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Precise/AccuracyLadder.h"
#include "Precise/KeyedGrid.h"
#include "Precise/LinePricing.h"
#include "Precise/PreciseDomain.h"
#include "Precise/SchemeOptions.h"
#include "Precise/SingleGridPricing.h"
#include "VecMat/ErrorText.h"
#include "products/HestonParams.h"
#include "products/Product.h"

namespace Tarvik {

namespace {

struct FrozenGrid {
  PreciseDomain domain;
  GridSize grid;
  std::int32_t multiple = 0;
};

NodeGreeks frozenValues(const Product& product, const HestonParams& params, const FrozenGrid& frozen,
                        const StopQuery& stopRequested, GridSize* marched = nullptr) {
  const GridPricing pricing =
      priceOnGrid(product, params, frozen.domain, frozen.grid, frozen.multiple, SchemeOptions{}, stopRequested);
  if (marched != nullptr) {
    *marched = pricing.grid;
  }
  return pricing.values;
}

bool sameGrid(const GridSize& a, const GridSize& b) {
  return a.varianceIntervals == b.varianceIntervals && a.logSpotIntervals == b.logSpotIntervals &&
         a.timeSteps == b.timeSteps;
}

// The grid the pricing ended on: the ladder's rungs are whole multiples of the
// domain's unit, their steps a whole number a unit (dates may add more);
// the multiple and steps are found again and checked by marching them.
FrozenGrid frozenGridOf(const Product& product, const HestonParams& params, const PriceAndGreeks& priced,
                        bool fixedGrid, const GridSize& asked, const StopQuery& stopRequested, NodeGreeks& base) {
  FrozenGrid frozen{preciseDomain(product, params, GridUnit{}), GridSize{}, 0};
  GridSize marched;
  if (fixedGrid) {
    frozen.grid = asked;
    base = frozenValues(product, params, frozen, stopRequested, &marched);
    if (sameGrid(marched, priced.grid)) {
      return frozen;
    }
  } else {
    const std::int32_t unit = frozen.domain.variance.unitIntervals();
    const std::int32_t multiple = unit > 0 ? priced.grid.varianceIntervals / unit : 0;
    if (multiple > 0 && multiple * unit == priced.grid.varianceIntervals &&
        multiple * frozen.domain.logSpot.unitIntervals() == priced.grid.logSpotIntervals) {
      frozen.multiple = multiple;
      for (std::int32_t perUnit = priced.grid.timeSteps / multiple; perUnit >= 1; --perUnit) {
        frozen.grid = GridSize{priced.grid.varianceIntervals, priced.grid.logSpotIntervals, perUnit * multiple};
        base = frozenValues(product, params, frozen, stopRequested, &marched);
        if (sameGrid(marched, priced.grid)) {
          return frozen;
        }
        if (marched.timeSteps < priced.grid.timeSteps) {
          break;
        }
      }
    }
  }
  raiseError("the scheme's sensitivities could not hold the grid of the price (" +
             std::to_string(priced.grid.varianceIntervals) + " x " + std::to_string(priced.grid.logSpotIntervals) +
             " x " + std::to_string(priced.grid.timeSteps) + "): give a fixed grid as the accuracy");
}

HestonParams withNumbers(HestonParams p) {
  p.diffusion = diffusionMatrix(p.sigma, p.rho);
  return p;
}

// (f(x + h) - f(x - h))/2h of the frozen grid's price.
template <class Move>
double centralDifference(const Product& product, const HestonParams& params, const FrozenGrid& frozen, double h,
                         Move&& move, const StopQuery& stopRequested) {
  HestonParams up = params;
  HestonParams down = params;
  move(up, h);
  move(down, -h);
  const double upPrice = frozenValues(product, withNumbers(up), frozen, stopRequested).price;
  const double downPrice = frozenValues(product, withNumbers(down), frozen, stopRequested).price;
  return (upPrice - downPrice) / (2.0 * h);
}

// The slope at the middle of three points of a non-uniform grid (exact for a quadratic).
double middleSlope(double xm, double x0, double xp, double fm, double f0, double fp) {
  const double hm = x0 - xm;
  const double hp = xp - x0;
  return (-hp / (hm * (hm + hp))) * fm + ((hp - hm) / (hm * hp)) * f0 + (hm / (hp * (hm + hp))) * fp;
}

}  // namespace

SchemeBumps frozenGridBumps(const Product& product, const HestonParams& params, const PriceAndGreeks& priced,
                            bool fixedGrid, const GridSize& asked, const StopQuery& stopRequested,
                            FrozenGridPrices* alsoPriced) {
  if (params.market) {
    raiseError("the scheme's sensitivities take a flat market: curves and cash dividends have no rate or yield of "
               "one number to move; leave them out, or price a \"Vanilla\" by the formula");
  }
  if (params.pieces && !params.pieces->empty()) {
    raiseError("the model's sensitivities take constant kappa, theta, sigma and rho: with pieces, which piece's "
               "number moves is not one number; leave the pieces out");
  }
  if (linePricingApplies(product, params)) {
    raiseError("the scheme's sensitivities need a volatility of variance above 0: with sigma = 0 the scheme prices "
               "on one line, where sigma and rho cannot move: give sigma above 0");
  }
  if (!fixedGrid && varianceWithoutDiffusion(params) && kindOf(product) != ProductKind::american) {
    raiseError("the scheme's sensitivities need a variance that diffuses (2 kappa theta / sigma^2 at most 1000): "
               "give a fixed grid as the accuracy, or a larger sigma");
  }
  NodeGreeks base;
  const FrozenGrid frozen = frozenGridOf(product, params, priced, fixedGrid, asked, stopRequested, base);

  SchemeBumps r;
  const auto& move = [](double HestonParams::*field) {
    return [field](HestonParams& p, double h) { p.*field += h; };
  };
  r.rho = centralDifference(product, params, frozen, 1e-4, move(&HestonParams::rate), stopRequested);
  r.phi = centralDifference(product, params, frozen, 1e-4, move(&HestonParams::dividend), stopRequested);
  r.byKappa =
      centralDifference(product, params, frozen, 1e-3 * params.kappa, move(&HestonParams::kappa), stopRequested);
  if (params.theta > 0.0) {
    r.byTheta =
        centralDifference(product, params, frozen, 1e-3 * params.theta, move(&HestonParams::theta), stopRequested);
  } else {
    // θ = 0 is the edge of the model's range: a forward difference.
    HestonParams up = params;
    const double h = 1e-3 * std::max(params.v0, 1e-4);
    up.theta = h;
    r.byTheta = (frozenValues(product, withNumbers(up), frozen, stopRequested).price - base.price) / h;
  }
  r.bySigma =
      centralDifference(product, params, frozen, 1e-3 * params.sigma, move(&HestonParams::sigma), stopRequested);
  const double rhoStep = std::min(1e-3, 0.5 * (1.0 - std::fabs(params.rho)));
  if (rhoStep > 0.0) {
    r.byRho = centralDifference(product, params, frozen, rhoStep, move(&HestonParams::rho), stopRequested);
  } else {
    HestonParams in = params;
    const double h = -std::copysign(1e-3, params.rho);
    in.rho += h;
    r.byRho = (frozenValues(product, withNumbers(in), frozen, stopRequested).price - base.price) / h;
  }

  // Read at the variance nodes beside v0 on the same march.
  const std::vector<double> variance = frozen.multiple > 0
                                           ? frozen.domain.variance.grid(frozen.multiple)
                                           : frozen.domain.variance.gridWithIntervals(frozen.grid.varianceIntervals);
  const std::size_t j0 = nodeIndexOf(variance, frozen.domain.v0);
  if (j0 == 0 || j0 + 1 >= variance.size()) {
    raiseError("the scheme's vanna and volga need v0 inside the variance grid: v0 is on its lowest node; give v0 "
               "above 0");
  }
  double delta[3], price[3];
  for (int side = -1; side <= 1; ++side) {
    NodeGreeks at = base;
    if (side != 0) {
      FrozenGrid beside = frozen;
      beside.domain.v0 = variance[j0 + side];
      HestonParams moved = params;
      moved.v0 = variance[j0 + side];
      at = frozenValues(product, moved, beside, stopRequested);
    }
    delta[side + 1] = at.delta;
    price[side + 1] = at.price;
  }
  const double vm = variance[j0 - 1], v0 = variance[j0], vp = variance[j0 + 1];
  const double y = std::sqrt(params.v0);
  r.vanna = 2.0 * y * middleSlope(vm, v0, vp, delta[0], delta[1], delta[2]);
  // ∂²V/∂y² = 2·∂V/∂v + 4v·∂²V/∂v², y = √v: the curvature from the prices at
  // the three nodes (the lower one may be v = 0, where a vega says nothing).
  const double hm = v0 - vm, hp = vp - v0;
  const double curvature = 2.0 * ((price[2] - price[1]) / hp - (price[1] - price[0]) / hm) / (hm + hp);
  r.volga = 2.0 * base.vega / (2.0 * y) + 4.0 * params.v0 * curvature;
  if (alsoPriced != nullptr) {
    alsoPriced->prices.clear();
    for (const std::array<double, 5>& m : alsoPriced->models) {
      HestonParams moved = params;
      moved.kappa = m[0];
      moved.theta = m[1];
      moved.sigma = m[2];
      moved.rho = m[3];
      moved = withNumbers(moved);
      double at[3];
      for (int side = -1; side <= 1; ++side) {
        FrozenGrid beside = frozen;
        beside.domain.v0 = variance[j0 + side];
        moved.v0 = variance[j0 + side];
        at[side + 1] = frozenValues(product, moved, beside, stopRequested).price;
      }
      // Lagrange's quadratic through the three nodes, at the model's v0.
      const double v = m[4];
      alsoPriced->prices.push_back(at[0] * (v - v0) * (v - vp) / ((vm - v0) * (vm - vp)) +
                                   at[1] * (v - vm) * (v - vp) / ((v0 - vm) * (v0 - vp)) +
                                   at[2] * (v - vm) * (v - v0) / ((vp - vm) * (vp - v0)));
    }
  }
  return r;
}

}  // namespace Tarvik
