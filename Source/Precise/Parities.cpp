#include "Precise/Parities.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include "Analytic/HestonSlice.h"
#include "Precise/PrecisePricer.h"
#include "VecMat/ErrorText.h"
#include "products/DoubleBarrier.h"
#include "products/DoubleNoTouch.h"
#include "products/EuropeanVanilla.h"
#include "products/HestonParams.h"
#include "products/KnockIn.h"
#include "products/MarketSchedule.h"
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

std::string shortNumber(double x) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3g", x);
  return text;
}

// The message of a core text, between "Err: " and " @ <file> : Line <n>".
std::string_view messageOf(std::string_view text) {
  constexpr std::string_view head = "Err: ";
  if (text.starts_with(head)) {
    text.remove_prefix(head.size());
  }
  const std::size_t place = text.rfind(" @ ");
  return place == std::string_view::npos ? text : text.substr(0, place);
}

// What a knock-in is priced as, and one leg of it, in the user's words.
struct KnockInLegs {
  bool withRebate;
  int pricings;               // by the scheme
  double tolerance;           // the accuracy the user asked
  std::int64_t maxNodeSteps;  // the cell's work limit
  const char* names;          // the scheme's pricings, for a fixed grid's text
};

// A leg's refusal of its share of the accuracy or work, raised again with
// the accuracy and work limit the user gave and how much that leg alone adds
// to the knock-in's estimate; any other failure passes unchanged.
void refuseInKnockInTerms(const std::runtime_error& failure, const KnockInLegs& k, const char* leg,
                                       double weight) {
  const std::string_view message = messageOf(failure.what());
  constexpr std::string_view asked = "the accuracy asked (";
  constexpr std::string_view estimateIs = " node-steps: the error estimate is ";
  constexpr std::string_view atGrid = " at the grid ";
  const std::size_t estimate = message.find(estimateIs);
  const std::size_t grid = message.find(atGrid, estimate == std::string_view::npos ? 0 : estimate);
  if (message.starts_with(asked) && estimate != std::string_view::npos && grid != std::string_view::npos) {
    const std::string number(message.substr(estimate + estimateIs.size(), grid - estimate - estimateIs.size()));
    raiseError("the accuracy asked (" + shortNumber(k.tolerance) + ") was not reached within the work limit of " +
               shortNumber(static_cast<double>(k.maxNodeSteps)) +
               " node-steps: the knock-in is vanilla - knock-out" + (k.withRebate ? " + rebate x no-touch" : "") +
               ", and " + leg + " alone has an error estimate of " +
               shortNumber(std::fabs(weight) * std::strtod(number.c_str(), nullptr)) +
               std::string(message.substr(grid)));
  }
  constexpr std::string_view tooLarge = "the grid is too large: ";
  constexpr std::string_view limit = "), limit ";
  const std::size_t end = message.rfind(limit);
  if (message.starts_with(tooLarge) && end != std::string_view::npos) {
    raiseError(std::string(message.substr(0, end)) + ") for each of the knock-in's " + std::to_string(k.pricings) +
               " pricings (" + k.names + "), limit " + std::to_string(k.maxNodeSteps) + " in all");
  }
}

template <class Pricing>
PriceAndGreeks legOf(const KnockInLegs& k, const char* leg, double weight, Pricing&& pricing) {
  try {
    return pricing();
  } catch (const std::runtime_error& failure) {
    refuseInKnockInTerms(failure, k, leg, weight);
    throw;
  }
}

}  // namespace

PriceAndGreeks formulaFigures(const HestonAnalyticPrice& p) {
  PriceAndGreeks r;
  r.price = p.price;
  r.delta = p.delta;
  r.gamma = p.gamma;
  r.vega = p.vega;
  r.theta = p.theta;
  r.error = p.error;
  return r;
}

PriceAndGreeks vanillaByFormula(const Product& vanilla, const HestonParams& params) {
  HestonSlice slice(params, vanilla.maturity);
  const HestonAnalyticPrice p = slice.price(vanilla.strike, vanilla.isPut != 0);
  PriceAndGreeks r = formulaFigures(p);
  if (params.market) {
    // The formula's theta lets the flat rates at maturity run on; under curves
    // time passing takes today's forwards r0, q0 off the integrals R = ∫r and
    // Q = ∫q instead, with ∂V/∂R = S·delta - V and ∂V/∂Q = -S·delta.
    const double T = vanilla.maturity;
    const double r0 = shortRate(params);
    const double q0 = dividendIntegral(params, 1e-9 * T) / (1e-9 * T);
    r.theta += (params.rate - r0) * (params.spot * p.delta - p.price) - (params.dividend - q0) * params.spot * p.delta;
  }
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
  const bool formula = vanillaLegByFormula && !goal.fixedGrid && !hasCashDividends(params);
  double tolerance = goal.tolerance;
  if (formula) {
    const PriceAndGreeks leg = vanillaByFormula(vanilla, params);
    tolerance -= leg.error;
    if (!(tolerance > 0.0)) {
      raiseError("the accuracy asked (" + shortNumber(goal.tolerance) +
                 ") is finer than the formula reaches for the knock-in's vanilla: its error estimate is " +
                 shortNumber(leg.error) + "; ask for less accuracy");
    }
    addLeg(result, 1.0, leg);
  }
  const int legs = (withRebate ? 2 : 1) + (formula ? 0 : 1);
  const std::int64_t work = maxNodeSteps / legs;
  const KnockInLegs k{withRebate, legs, goal.tolerance, maxNodeSteps,
                      withRebate ? "vanilla, knock-out, no-touch" : "vanilla, knock-out"};
  if (!formula) {
    addLeg(result, 1.0, legOf(k, "the vanilla", 1.0, [&] {
             return pricePrecise(vanilla, params, shareOf(goal, tolerance, legs, 1.0), stopRequested, work);
           }));
  }
  DoubleBarrier knockOut(T, product.strike, product.isPut, L, U, 0.0);
  knockOut.dates = product.dates;
  addLeg(result, -1.0, legOf(k, "the knock-out", 1.0, [&] {
           return pricePrecise(knockOut, params, shareOf(goal, tolerance, legs, 1.0), stopRequested, work);
         }));
  if (withRebate) {
    DoubleNoTouch noTouch(T, product.strike, 0, L, U);
    noTouch.dates = product.dates;
    addLeg(result, product.rebate, legOf(k, "rebate x no-touch", product.rebate, [&] {
             return pricePrecise(noTouch, params, shareOf(goal, tolerance, legs, product.rebate), stopRequested,
                                 work);
           }));
  }
  return result;
}

PriceAndGreeks priceTouch(const Touch& product, const HestonParams& params, const AccuracyGoal& goal,
                          const StopQuery& stopRequested, std::int64_t maxNodeSteps) {
  const double T = product.maturity;
  const double discount = std::exp(-rateIntegral(params, T));
  DoubleNoTouch noTouch(T, product.strike, 0, product.lowerBarrier, product.upperBarrier);
  noTouch.dates = product.dates;
  PriceAndGreeks result;
  addLeg(result, -1.0, pricePrecise(noTouch, params, goal, stopRequested, maxNodeSteps));
  result.price += discount;
  // Calendar time passing brings the payment nearer: d/dt e^(-∫r) = r(0) e^(-∫r).
  result.theta += shortRate(params) * discount;
  return result;
}

}  // namespace Tarvik
