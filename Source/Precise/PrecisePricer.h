#pragma once

#include <cstdint>

#include "Precise/PriceAndGreeks.h"

namespace Tarvik {

class Product;
struct HestonParams;

// Prices product under params to the goal; greeks from the same solution.
// A barrier product whose spot is not strictly inside the corridor is already
// knocked out: the rebate for the knock-out, 0 for the no-touch, error 0 (the
// knock-in is then the vanilla, the touch e^(-rT): Parities.h). An American
// is priced with early exercise at every step. vanillaLegByFormula lets a
// knock-in take its vanilla leg from the semi-analytic formula.
PriceAndGreeks pricePrecise(const Product& product, const HestonParams& params, const AccuracyGoal& goal,
                            const StopQuery& stopRequested, std::int64_t maxNodeSteps,
                            bool vanillaLegByFormula = false);

}  // namespace Tarvik
