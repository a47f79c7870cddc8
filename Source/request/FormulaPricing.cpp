#include "request/FormulaPricing.h"

#include <cstdio>
#include <string>

#include "Analytic/HestonSlice.h"
#include "VecMat/ErrorText.h"
#include "products/HestonParams.h"
#include "products/Product.h"

namespace Tarvik {

namespace {

std::string shortNumber(double x) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3g", x);
  return text;
}

}  // namespace

PriceAndGreeks priceByFormula(const Product& vanilla, const HestonParams& params, const AccuracyGoal& goal) {
  HestonSlice slice(params, vanilla.maturity);
  const HestonAnalyticPrice p = slice.price(vanilla.strike, vanilla.isPut != 0);
  if (p.error > goal.tolerance) {
    raiseError("the accuracy asked (" + shortNumber(goal.tolerance) +
               ") is finer than the formula reaches: its error estimate is " + shortNumber(p.error) +
               "; ask for less accuracy");
  }
  PriceAndGreeks result;
  result.price = p.price;
  result.delta = p.delta;
  result.gamma = p.gamma;
  result.vega = p.vega;
  result.theta = p.theta;
  result.error = p.error;
  result.formula = true;
  return result;
}

}  // namespace Tarvik
