#include "Precise/PreciseDomain.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "products/BarrierSides.h"
#include "products/HestonParams.h"
#include "products/ModelPieces.h"
#include "products/Product.h"

namespace Tarvik {

namespace {

// The variance's spread at maturity (its standard deviation), started from the
// higher of v0 and θ: an upper estimate over the whole life.
double varianceSpread(const HestonParams& params, double maturity) {
  const double kappa = params.kappa;
  const double sigma2 = params.sigma * params.sigma;
  const double e = std::exp(-kappa * maturity);
  const double high = std::max(params.v0, params.theta);
  return std::sqrt((params.theta * sigma2 / (2.0 * kappa) * (1.0 - e) + high * sigma2 / kappa * e) * (1.0 - e));
}

// A variance of the order of the largest the model meets before maturity, for
// the spot's standard deviation: with a large volatility of variance the spot
// spreads by more than the mean variance says.
double typicalVariance(const HestonParams& params, double maturity) {
  const double e = std::exp(-params.kappa * maturity);
  const double mean = (params.v0 - params.theta) * e + params.theta;
  return std::max({params.v0, params.theta, mean, 1e-4}) + varianceSpread(params, maturity);
}

// The variance's mean over the option's life, (1/T)∫E[v_t]dt.
double lifeMeanVariance(const HestonParams& params, double maturity) {
  const double kT = params.kappa * maturity;
  const double share = kT < 1e-8 ? 1.0 - 0.5 * kT : -std::expm1(-kT) / kT;
  return params.theta + (params.v0 - params.theta) * share;
}

// How far beyond a barrier watched at dates the log-spot grid reaches: six
// standard deviations of the spot over the longest gap between dates (today
// to the first included), where the chance of crossing back is negligible.
double watchedReach(const Product& product, double lifeSpread) {
  double gap = 0.0;
  double before = 0.0;
  for (const double t : product.dates) {
    gap = std::max(gap, t - before);
    before = t;
  }
  gap = std::max(gap, product.maturity - before);
  return 6.0 * lifeSpread * std::sqrt(std::min(gap / product.maturity, 1.0));
}

KeyedGridMap logSpotMap(const Product& product, const HestonParams& params, const GridUnit& unit,
                        const DomainShape& shape, double x0, double xK, bool withStrike, bool& strikeOnNode) {
  const double T = product.maturity;
  // Jumps add their variance λ(ν² + δ²) a year to the spot's.
  const double jumpVariance =
      params.jumpIntensity * (params.jumpMean * params.jumpMean + params.jumpVol * params.jumpVol);
  const double sd = std::sqrt((typicalVariance(params, T) + jumpVariance) * T);
  // A side without a barrier reaches as far as a vanilla's.
  const BarrierSides sides = barrierLevels(product);
  const double forward = x0 + (params.rate - params.dividend) * T;
  double lower = sides.lower ? std::log(product.lowerBarrier) : std::min(x0, forward) - shape.logSpotHalfWidth * sd;
  double upper = sides.upper ? std::log(product.upperBarrier) : std::max(x0, forward) + shape.logSpotHalfWidth * sd;
  std::vector<double> keys{x0};
  if (watchedAtDates(product)) {
    // Between dates the spot crosses a barrier freely: the edge lies beyond it
    // by what the spot spreads over the longest gap between dates, and beyond
    // today's spot, and no farther than a vanilla's.
    const double reach = watchedReach(product, sd);
    if (sides.lower) {
      keys.push_back(lower);
      lower = std::max(std::min(lower, x0) - reach, std::min(x0, forward) - shape.logSpotHalfWidth * sd);
      lower = std::min(lower, keys.back() - 0.5 * reach);
    }
    if (sides.upper) {
      keys.push_back(upper);
      upper = std::min(std::max(upper, x0) + reach, std::max(x0, forward) + shape.logSpotHalfWidth * sd);
      upper = std::max(upper, keys.back() + 0.5 * reach);
    }
  }
  const double width = shape.logSpotPeakShare * std::min(sd, upper - lower);
  std::vector<GridPeak> peaks;
  if (shape.peaks) {
    peaks.push_back({x0, width});
  }
  const bool strikeInside = withStrike && xK > lower && xK < upper;
  if (strikeInside) {
    if (shape.peaks) {
      peaks.push_back({xK, width});
    }
    keys.push_back(xK);
  }
  // After each date a watched barrier leaves a jump that the next gap's
  // diffusion spreads over the spot's spread in that gap: the peak follows it
  // (the daily knock-out of the README model: 1.78 on the coarsest rung with
  // the life's width, 2.10 with the gap's, for a price of 2.156).
  const double barrierWidth =
      watchedAtDates(product) ? std::min(width, shape.logSpotPeakShare * watchedReach(product, sd) / 6.0) : width;
  if (shape.peaks && sides.lower) {
    peaks.push_back({std::log(product.lowerBarrier), barrierWidth});
  }
  if (shape.peaks && sides.upper) {
    peaks.push_back({std::log(product.upperBarrier), barrierWidth});
  }
  KeyedGridMap map(lower, upper, peaks, shape.background, keys, unit.logSpotIntervals);
  strikeOnNode = strikeInside;
  return map;
}

}  // namespace

double varianceTop(const HestonParams& params, double maturity) {
  const double high = std::max({params.v0, params.theta, 1e-3});
  // Where 2κθ < σ² the variance's law at maturity has a tail like exp(-v/s)
  // with s = σ²(1 - exp(-κT))/(2κ), heavier than its standard deviation says.
  const double tailScale = params.sigma * params.sigma * -std::expm1(-params.kappa * maturity) / (2.0 * params.kappa);
  return std::max({high + 8.0 * varianceSpread(params, maturity), 3.0 * high, high + 8.0 * tailScale});
}

PreciseDomain preciseDomain(const Product& product, const HestonParams& model, const GridUnit& unit,
                            const DomainShape& shape) {
  // A piecewise model's grids are placed for its widest piece.
  const HestonParams params = pieceEnvelope(model, product.maturity);
  const double top = shape.topScale * varianceTop(params, product.maturity);
  const double v0 = params.v0;
  // Near v = 0 and v0 the solution bends most; the peaks' width follows the
  // variances the model lives at, not the far top. Where v0 is far above θ and
  // κT large the variance spends most of the life near θ, and the peak at 0
  // narrows with the life's mean variance: its geometric mean with the higher
  // of v0 and θ (the mean alone slowed the cases that stop on coarse rungs,
  // measured on the desk sweep). Where 2κθ < σ² the variance often nears 0
  // and the space error gathers there (a 10-year call's on 6 steps a unit fell
  // fivefold with the peak at 0 half as wide): that peak narrows as
  // (2κθ/σ²)^(0.3·(1 - exp(-κT))), the variance's law taking the stationary
  // shape, whose Gamma shape is 2κθ/σ², as κT grows (without that factor a
  // 0.1-year call stopped with an estimate 36 times its error). Powers 0.25 to
  // 0.4 (measured without that factor) kept every sweep case within its
  // accuracy and estimate; 0.5 let the 5-year σ 1 call stop 1.4e-3 from its
  // price with an estimate of 5e-4.
  const double high = std::max({v0, params.theta, 1e-3});
  const double lifeMean = std::max(lifeMeanVariance(params, product.maturity), 1e-3);
  const double sigma2 = params.sigma * params.sigma;
  const double feller = sigma2 > 0.0 ? 2.0 * params.kappa * params.theta / sigma2 : 1.0;
  const double settled = -std::expm1(-params.kappa * product.maturity);
  const double fellerShare = feller < 1.0 ? std::pow(feller, 0.3 * settled) : 1.0;
  const double zeroWidth =
      fellerShare * shape.variancePeakShare * std::min(top, 5.0 * std::sqrt(lifeMean * high));
  const double v0Width = shape.variancePeakShare * std::min(top, 5.0 * high);
  std::vector<GridPeak> variancePeaks;
  if (shape.peaks) {
    variancePeaks = {{0.0, zeroWidth}, {v0, v0Width}};
  }
  KeyedGridMap variance(0.0, top, variancePeaks, shape.background, {v0}, unit.varianceIntervals);
  // A v0 within the grid's key tolerance of 0 is no key of its own: it is
  // read off at the node v = 0.
  const double v0Node = variance.keyPoints().size() > 2 ? v0 : 0.0;

  const double x0 = std::log(params.spot);
  const double xK = std::log(product.strike);
  const bool strikeMatters = kindOf(product) != ProductKind::noTouch;
  bool strikeOnNode = false;
  KeyedGridMap logSpot = logSpotMap(product, params, unit, shape, x0, xK, strikeMatters, strikeOnNode);
  // A strike so near another key point that its segment would get less than
  // half an interval of the coarsest grid would squeeze a cell; it then lies
  // inside a cell and the averaged payoff takes care of its kink.
  if (strikeOnNode && logSpot.smallestUnitShare() < 0.5) {
    logSpot = logSpotMap(product, params, unit, shape, x0, xK, false, strikeOnNode);
  }
  return PreciseDomain{variance, logSpot, v0Node, x0, xK, strikeOnNode};
}

}  // namespace Tarvik
