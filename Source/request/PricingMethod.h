#pragma once

#include <string>

#include "Precise/PriceAndGreeks.h"
#include "products/Product.h"

namespace Tarvik {

// How X_BrantelPrice prices: "auto" (or blank) takes the semi-analytic formula
// for a European vanilla and the finite-element scheme for the rest; "pde"
// always the scheme; "analytic" always the formula, refused for a product that
// has none.
enum class PricingMethod { automatic, scheme, formula };

// What every refusal of a method ends with.
inline constexpr const char* methodChoices = "use \"auto\", \"pde\" or \"analytic\", or leave it blank";

// The whole name, case-sensitively as the product's; an empty name is "auto".
PricingMethod readPricingMethod(const std::string& name);

// Whether this product and accuracy are priced by the formula under this
// method: a fixed grid is the scheme's, so "auto" gives it to the scheme and
// "analytic" refuses it, as it refuses a product without a formula.
bool usesFormula(PricingMethod method, ProductKind kind, const AccuracyGoal& goal);

}  // namespace Tarvik
