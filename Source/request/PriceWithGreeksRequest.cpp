#include "request/PriceWithGreeksRequest.h"

#include <cmath>
#include <iterator>
#include <string>

#include "Precise/PrecisePricer.h"
#include "VecMat/ErrorText.h"
#include "VecMat/NumberText.h"
#include "products/BarrierSides.h"
#include "products/MarketSchedule.h"
#include "request/ExerciseGreeks.h"
#include "request/FormulaPricing.h"
#include "request/PriceBounds.h"
#include "request/PricedProducts.h"
#include "request/PricingMethod.h"
#include "request/ProductChoice.h"
#include "request/RequestLayout.h"
#include "request/RequestValidation.h"
#include "request/ModelExtensions.h"
#include "request/ScheduleReading.h"
#include "request/TouchedBarrier.h"

namespace Tarvik {

namespace {

// Absolute price error asked for when the accuracy argument is omitted, per unit of spot.
constexpr double defaultRelativeTolerance = 1e-5;

std::int32_t gridCount(double x, std::size_t row) {
  // Whole, positive and inside 32 bits: the limits below then hold in 64-bit arithmetic.
  if (!(x >= 1 && x < 2147483648.0 && std::floor(x) == x)) {
    raiseError(std::string("accuracy: ") + accuracyGridRowNames[row] + " (row " + std::to_string(row + 1) +
               ") must be a positive whole number, got " + numberText(x));
  }
  return static_cast<std::int32_t>(x);
}

AccuracyGoal readAccuracy(const MatrixPtr& accuracy, double spot) {
  AccuracyGoal goal;
  if (!accuracy || accuracy->size1 * accuracy->size2 == 0) {
    goal.tolerance = defaultRelativeTolerance * spot;
    return goal;
  }
  const Matrix& a = *accuracy;
  if (a.size1 == 1 && a.size2 == 1) {
    if (!(std::isfinite(a(0, 0)) && a(0, 0) > 0)) {
      raiseError("accuracy must be a positive number (an absolute price error), got " + numberText(a(0, 0)));
    }
    goal.tolerance = a(0, 0);
    return goal;
  }
  if (a.size1 != 3 || a.size2 != 1) {
    raiseError("accuracy: a fixed grid is a range of three cells in one column {variance intervals; log-spot "
               "intervals; time steps}, got " +
               std::to_string(a.size1) + " x " + std::to_string(a.size2) + " cells");
  }
  goal.fixedGrid = true;
  goal.grid = GridSize{gridCount(a(0, 0), 0), gridCount(a(1, 0), 1), gridCount(a(2, 0), 2)};
  requireGridNodes("accuracy", goal.grid.varianceIntervals, goal.grid.logSpotIntervals);
  requireGridWork("accuracy", goal.grid.varianceIntervals, goal.grid.logSpotIntervals, goal.grid.timeSteps);
  return goal;
}

// A value past double precision (measured: a spot of 1e307 or 1e-300 against
// strike 100, a v0 of 1e5).
void requireFiniteResult(const PriceAndGreeks& r) {
  const double values[] = {r.price, r.delta, r.gamma, r.vega, r.theta, r.error};
  const char* const names[] = {"price (row 1)", "delta (row 2)", "gamma (row 3)",
                               "vega (row 4)",  "theta (row 5)", "error estimate (row 6)"};
  for (std::size_t i = 0; i < std::size(values); ++i) {
    if (!std::isfinite(values[i])) {
      raiseError(std::string("the pricing gave a ") + names[i] +
                 " that is not a finite number: the model and contract take the scheme beyond double precision "
                 "(spot, strike and barriers far apart in size, or variances far above 1)");
    }
  }
}

// The formula prices curves exactly (by the flat numbers at maturity), not
// the spot's drop at a cash dividend: "auto" takes the scheme there.
bool formulaPrices(PricingMethod method, ProductKind kind, const AccuracyGoal& goal, const HestonParams& params) {
  const bool formula = usesFormula(method, kind, goal);
  if (formula && hasCashDividends(params)) {
    if (method == PricingMethod::formula) {
      raiseError("method: \"analytic\" has no formula for cash dividends (the spot's drop at each date): use "
                 "\"pde\" or \"auto\"");
    }
    return false;
  }
  return formula;
}

// The product priced by the formula or the scheme, then held to its value
// range, with the exercise value's greeks where an American is exercised.
PriceAndGreeks priced(const Product& product, const HestonParams& params, const AccuracyGoal& goal, bool formula,
                      PricingMethod method, const StopQuery& stopRequested) {
  // The formula needs no domain: it prices what the scheme's rectangle cannot
  // hold. The scheme checks the model on the corridor's domain where there is
  // one, the vanilla's otherwise.
  if (!formula && params.jumpIntensity > 0.0 && params.sigma == 0.0) {
    raiseError("jumps on the scheme need a volatility of variance above 0; a European \"Vanilla\" takes them by "
               "the formula under \"auto\" or \"analytic\"");
  }
  if (!formula) {
    const ProductKind kind = kindOf(product);
    const bool corridor = (kind == ProductKind::barrier || kind == ProductKind::noTouch) &&
                          product.lowerBarrier > 0.0 && std::isfinite(product.upperBarrier);
    if (corridor) {
      checkedDomain(product, params);
    } else {
      checkedDomain(EuropeanVanilla(product.maturity, product.strike, product.isPut), params);
    }
  }
  const PriceAndGreeks result = formula ? priceByFormula(product, params, goal)
                                        : pricePrecise(product, params, goal, stopRequested, maxNodeSteps,
                                                       method == PricingMethod::automatic);
  requireFiniteResult(result);
  // The value range sees cash dividends as the yield that gives the same forward.
  const PriceAndGreeks held = withinValueRange(product, withCashInYield(params, product.maturity), result);
  return withExerciseGreeks(product, params, held);
}

}  // namespace

void refuseAccuracy(const char* what) {
  raiseError(std::string("accuracy must be omitted, a positive number or a range of three whole numbers "
                         "{variance intervals; log-spot intervals; time steps}, got ") +
             what);
}

PriceAndGreeks priceWithGreeksRequest(const PriceArguments& arguments, const StopQuery& stopRequested) {
  // The reference pricing's reading and checks, in the same order, for more products.
  const ProductKind kind = readPricedProductName(arguments.productName().c_str());
  const ModelInput input = readModel(arguments.model());
  const AccuracyGoal goal = readAccuracy(arguments.accuracy(), input.params.spot);
  const ProductTerms terms = readPricedTerms(kind, arguments);
  const PricingMethod method = readPricingMethod(arguments.method());
  const ScheduleInput schedule = readSchedule(arguments.curves(), arguments.cashDividends(), arguments.dates(), kind,
                                              input.params, input.maturity);
  const HestonParams params = withModelExtensions(schedule.params, arguments.jumps(), arguments.pieces());
  const bool formula = formulaPrices(method, kind, goal, params);

  AnyProduct product = makeProduct(terms, input.maturity);
  productOf(product).dates = schedule.dates;
  const Product& chosen = productOf(product);
  if (barrierTouched(chosen, params.spot)) {
    if (kind != ProductKind::knockIn) {
      return touchedValue(chosen, params);
    }
    // Knocked in: the vanilla, priced as a "Vanilla" under the same method
    // (the formula under "auto" without a fixed grid).
    const EuropeanVanilla vanilla(input.maturity, terms.strike, chosen.isPut);
    return priced(vanilla, params, goal, formulaPrices(method, ProductKind::vanilla, goal, params), method,
                  stopRequested);
  }
  return priced(chosen, params, goal, formula, method, stopRequested);
}

PriceAndGreeks priceWithGreeksRequest(const char* productName, const MatrixPtr& model, const MatrixPtr& accuracy,
                                      std::int32_t callPut, double strike, double lowerBarrier,
                                      double upperBarrier, double rebate, const StopQuery& stopRequested,
                                      const std::string& method, const ScheduleTables& schedule,
                                      const ModelTables& modelTables) {
  return priceWithGreeksRequest(PriceValues(productName, model, accuracy,
                                            TermValues(callPut, strike, lowerBarrier, upperBarrier, rebate), method,
                                            schedule, modelTables),
                                stopRequested);
}

}  // namespace Tarvik
