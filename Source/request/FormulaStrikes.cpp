#include "request/FormulaStrikes.h"

#include <cmath>
#include <stdexcept>

#include "Precise/Parities.h"
#include "products/EuropeanVanilla.h"
#include "products/MarketSchedule.h"
#include "request/ExerciseGreeks.h"
#include "request/ModelExtensions.h"
#include "request/PriceBounds.h"
#include "request/PricedProducts.h"
#include "request/PricingMethod.h"
#include "request/RequestValidation.h"
#include "request/ScheduleReading.h"

namespace Tarvik {

namespace {

// The request's target: omitted is 1e-5 of the spot, one cell the error asked
// for; a fixed grid is the scheme's.
std::optional<double> formulaTarget(const MatrixPtr& accuracy, double spot) {
  if (!accuracy || accuracy->size1 * accuracy->size2 == 0) {
    return 1e-5 * spot;
  }
  if (accuracy->size1 == 1 && accuracy->size2 == 1 && std::isfinite((*accuracy)(0, 0)) && (*accuracy)(0, 0) > 0) {
    return (*accuracy)(0, 0);
  }
  return std::nullopt;
}

bool finiteFigures(const PriceAndGreeks& r) {
  return std::isfinite(r.price) && std::isfinite(r.delta) && std::isfinite(r.gamma) && std::isfinite(r.vega) &&
         std::isfinite(r.theta) && std::isfinite(r.error);
}

}  // namespace

FormulaStrikes::FormulaStrikes(const HestonParams& params, double maturity, double tolerance)
    : params_(params), maturity_(maturity), tolerance_(tolerance), slice_(params, maturity) {}

std::optional<FormulaStrikes> FormulaStrikes::forRequest(const std::string& productName, const MatrixPtr& model,
                                                         const MatrixPtr& accuracy, const std::string& method,
                                                         const ScheduleTables& schedule,
                                                         const ModelTables& modelTables) {
  if (schedule.curves || schedule.dividends || schedule.dates) {
    return std::nullopt;
  }
  try {
    if (readPricedProductName(productName.c_str()) != ProductKind::vanilla) {
      return std::nullopt;
    }
    const ModelInput input = readModel(model);
    const std::optional<double> target = formulaTarget(accuracy, input.params.spot);
    if (!target) {
      return std::nullopt;
    }
    AccuracyGoal goal;
    goal.tolerance = *target;
    if (!usesFormula(readPricingMethod(method), ProductKind::vanilla, goal)) {
      return std::nullopt;
    }
    const ScheduleInput none = readSchedule(nullptr, nullptr, nullptr, ProductKind::vanilla, input.params,
                                            input.maturity);
    const HestonParams params = withModelExtensions(none.params, modelTables.jumps, modelTables.pieces);
    if (params.market || hasCashDividends(params)) {
      return std::nullopt;
    }
    return FormulaStrikes(params, input.maturity, *target);
  } catch (const std::runtime_error&) {
    return std::nullopt;
  }
}

std::optional<PriceAndGreeks> FormulaStrikes::price(std::int32_t callPut, double strike, double lowerBarrier,
                                                    double upperBarrier, double rebate) {
  try {
    const ProductTerms terms =
        readPricedTerms(ProductKind::vanilla, TermValues(callPut, strike, lowerBarrier, upperBarrier, rebate));
    const EuropeanVanilla vanilla(maturity_, terms.strike, terms.optionType == OptionType::put ? 1 : 0);
    PriceAndGreeks r = formulaFigures(slice_.priceAsNew(vanilla.strike, vanilla.isPut != 0));
    if (r.error > tolerance_ || !finiteFigures(r)) {
      return std::nullopt;
    }
    r.formula = true;
    return withExerciseGreeks(vanilla, params_, withinValueRange(vanilla, params_, r));
  } catch (const std::runtime_error&) {
    return std::nullopt;
  }
}

}  // namespace Tarvik
