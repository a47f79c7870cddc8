#pragma once

#include <cstdint>

#include "products/HestonParams.h"
#include "products/Product.h"

namespace Tarvik {

// The model range, read and checked: the parameter record and the maturity,
// which belongs to the product.
struct ModelInput {
  HestonParams params;
  double maturity = 0.0;
};

// The contract arguments of a worksheet call, checked for the product named.
struct ProductTerms {
  ProductKind kind = ProductKind::vanilla;
  OptionType optionType = OptionType::call;
  double strike = 0.0;
  double lowerBarrier = 0.0;
  double upperBarrier = 0.0;
  double rebate = 0.0;
};

// The linear solver of the reference scheme's Crank-Nicolson steps.
enum class SolverChoice : std::int32_t { ownGmres = 0, libraryGmres = 1, cgs = 2 };

// The settings range of the reference scheme, each cell truncated toward zero.
struct SchemeSettings {
  std::int32_t varianceIntervals = 0;
  std::int32_t logSpotIntervals = 0;
  std::int32_t timeSteps = 0;
  SolverChoice solver = SolverChoice::ownGmres;
};

}  // namespace Tarvik
