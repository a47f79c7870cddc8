#pragma once

#include <cstdint>

#include "Precise/PreciseDomain.h"
#include "Precise/ReadOff.h"
#include "Precise/SingleGridPricing.h"

namespace Tarvik {

class Product;
struct HestonParams;

// Without a volatility of variance (σ = 0) the variance follows its mean,
// v(t) = θ + (v0 - θ)e^(-κt), and a vanilla's or an American's value at v0 is
// that of a one-factor problem in log-spot with that variance: priced on the
// log-spot grid of the domain at `multiple` units, in `stepsPerUnit`·multiple
// steps (implicit-Euler half steps first, then Crank-Nicolson, the early
// exercise solved exactly each step). Vega by the same problem with v0 moved. An
// American's European price is priced on the same line beside it (its greeks
// are the American's: only its price is used).
bool linePricingApplies(const Product& product, const HestonParams& params);

GridPricing priceOnLine(const Product& product, const HestonParams& params, const PreciseDomain& domain,
                        std::int32_t multiple, std::int32_t stepsPerUnit, const StopQuery& stopRequested);

}  // namespace Tarvik
