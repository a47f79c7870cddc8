#include "request/FormulaPricing.h"

#include <cstdio>
#include <string>

#include "Precise/Parities.h"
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
  PriceAndGreeks result = vanillaByFormula(vanilla, params);
  if (result.error > goal.tolerance) {
    raiseError("the accuracy asked (" + shortNumber(goal.tolerance) +
               ") is finer than the formula reaches: its error estimate is " + shortNumber(result.error) +
               "; ask for less accuracy");
  }
  result.formula = true;
  return result;
}

}  // namespace Tarvik
