#include "Precise/Parities.h"

#include <cmath>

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

AccuracyGoal shareOf(const AccuracyGoal& goal, int legs) {
  AccuracyGoal share = goal;
  share.tolerance = goal.tolerance / legs;
  return share;
}

}  // namespace

PriceAndGreeks priceKnockIn(const KnockIn& product, const HestonParams& params, const AccuracyGoal& goal,
                            const StopQuery& stopRequested, std::int64_t maxNodeSteps) {
  const bool withRebate = product.rebate != 0.0;
  const int legs = withRebate ? 3 : 2;
  const AccuracyGoal share = shareOf(goal, legs);
  const std::int64_t work = maxNodeSteps / legs;
  const double T = product.maturity;
  const double L = product.lowerBarrier;
  const double U = product.upperBarrier;
  PriceAndGreeks result;
  addLeg(result, 1.0, pricePrecise(EuropeanVanilla(T, product.strike, product.isPut), params, share, stopRequested, work));
  addLeg(result, -1.0,
         pricePrecise(DoubleBarrier(T, product.strike, product.isPut, L, U, 0.0), params, share, stopRequested, work));
  if (withRebate) {
    addLeg(result, product.rebate,
           pricePrecise(DoubleNoTouch(T, product.strike, 0, L, U), params, share, stopRequested, work));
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
