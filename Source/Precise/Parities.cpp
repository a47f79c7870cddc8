#include "Precise/Parities.h"

#include <cmath>

#include "Analytic/HestonSlice.h"
#include "Precise/PrecisePricer.h"
#include "products/DoubleBarrier.h"
#include "products/DoubleNoTouch.h"
#include "products/EuropeanVanilla.h"
#include "products/HestonParams.h"
#include "products/KnockIn.h"
#include "products/Touch.h"

namespace Tarvik {

namespace {

// result += weight × leg; the grid is that of the first leg added.
void addLeg(PriceAndGreeks& result, double weight, const PriceAndGreeks& leg) {
  result.price += weight * leg.price;
  result.delta += weight * leg.delta;
  result.gamma += weight * leg.gamma;
  result.vega += weight * leg.vega;
  result.theta += weight * leg.theta;
  result.error += std::fabs(weight) * leg.error;
  if (result.grid.timeSteps == 0) {
    result.grid = leg.grid;
  }
}

// A leg of weight w priced to tolerance/(legs·|w|) adds at most tolerance/legs
// to the sum's estimate.
AccuracyGoal shareOf(const AccuracyGoal& goal, double tolerance, int legs, double weight) {
  AccuracyGoal share = goal;
  share.tolerance = tolerance / (legs * std::fabs(weight));
  return share;
}

}  // namespace

PriceAndGreeks vanillaByFormula(const Product& vanilla, const HestonParams& params) {
  HestonSlice slice(params, vanilla.maturity);
  const HestonAnalyticPrice p = slice.price(vanilla.strike, vanilla.isPut != 0);
  PriceAndGreeks r;
  r.price = p.price;
  r.delta = p.delta;
  r.gamma = p.gamma;
  r.vega = p.vega;
  r.theta = p.theta;
  r.error = p.error;
  return r;
}

PriceAndGreeks priceKnockIn(const KnockIn& product, const HestonParams& params, const AccuracyGoal& goal,
                            const StopQuery& stopRequested, std::int64_t maxNodeSteps, bool vanillaLegByFormula) {
  const bool withRebate = product.rebate != 0.0;
  const double T = product.maturity;
  const double L = product.lowerBarrier;
  const double U = product.upperBarrier;
  const EuropeanVanilla vanilla(T, product.strike, product.isPut);
  PriceAndGreeks result;
  // The formula's leg costs next to nothing: the scheme's legs share the
  // accuracy that it leaves, and all the work.
  const bool formula = vanillaLegByFormula && !goal.fixedGrid;
  double tolerance = goal.tolerance;
  if (formula) {
    const PriceAndGreeks leg = vanillaByFormula(vanilla, params);
    tolerance -= leg.error;
    addLeg(result, 1.0, leg);
  }
  const int legs = (withRebate ? 2 : 1) + (formula ? 0 : 1);
  const std::int64_t work = maxNodeSteps / legs;
  if (!formula) {
    addLeg(result, 1.0, pricePrecise(vanilla, params, shareOf(goal, tolerance, legs, 1.0), stopRequested, work));
  }
  addLeg(result, -1.0,
         pricePrecise(DoubleBarrier(T, product.strike, product.isPut, L, U, 0.0), params,
                      shareOf(goal, tolerance, legs, 1.0), stopRequested, work));
  if (withRebate) {
    addLeg(result, product.rebate,
           pricePrecise(DoubleNoTouch(T, product.strike, 0, L, U), params,
                        shareOf(goal, tolerance, legs, product.rebate), stopRequested, work));
  }
  return result;
}

PriceAndGreeks priceTouch(const Touch& product, const HestonParams& params, const AccuracyGoal& goal,
                          const StopQuery& stopRequested, std::int64_t maxNodeSteps) {
  const double T = product.maturity;
  const double discount = std::exp(-params.rate * T);
  PriceAndGreeks result;
  addLeg(result, -1.0,
         pricePrecise(DoubleNoTouch(T, product.strike, 0, product.lowerBarrier, product.upperBarrier), params, goal,
                      stopRequested, maxNodeSteps));
  result.price += discount;
  // Calendar time passing brings the payment nearer: d/dt e^(-r(T - t)) = r e^(-rτ).
  result.theta += params.rate * discount;
  return result;
}

}  // namespace Tarvik
