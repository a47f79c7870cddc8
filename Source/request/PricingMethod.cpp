#include "request/PricingMethod.h"

#include "VecMat/ErrorText.h"

namespace Tarvik {

namespace {

const char* productName(ProductKind kind) {
  switch (kind) {
    case ProductKind::vanilla:
      return "Vanilla";
    case ProductKind::barrier:
      return "Barrier";
    case ProductKind::noTouch:
      break;
  }
  return "DNT";
}

}  // namespace

PricingMethod readPricingMethod(const std::string& name) {
  if (name.empty() || name == "auto") {
    return PricingMethod::automatic;
  }
  if (name == "pde") {
    return PricingMethod::scheme;
  }
  if (name == "analytic") {
    return PricingMethod::formula;
  }
  raiseError("method: unknown method \"" + name + "\": " + methodChoices);
}

bool usesFormula(PricingMethod method, ProductKind kind, const AccuracyGoal& goal) {
  switch (method) {
    case PricingMethod::scheme:
      return false;
    case PricingMethod::automatic:
      return kind == ProductKind::vanilla && !goal.fixedGrid;
    case PricingMethod::formula:
      break;
  }
  if (kind != ProductKind::vanilla) {
    raiseError(std::string("method: \"analytic\" prices only a European \"Vanilla\"; a \"") + productName(kind) +
               "\" has no formula here: use \"pde\" or \"auto\"");
  }
  if (goal.fixedGrid) {
    raiseError("method: \"analytic\" takes no fixed grid, which is the scheme's: give the accuracy as a number or "
               "leave it blank, or use \"pde\"");
  }
  return true;
}

}  // namespace Tarvik
