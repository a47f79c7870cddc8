#pragma once

#include <vector>

#include "PriceCases.h"

namespace bench {

// A desk's range of vanilla options and the regimes where QuantLib's ADI
// scheme is hardest to beat (long maturities, large volatility of variance,
// v0 far from θ), with QuantLib's grid families for the hard ones.
std::vector<PriceCase> sweepCases();

}  // namespace bench
