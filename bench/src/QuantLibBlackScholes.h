#pragma once

#include "BenchCases.h"

namespace bench {

// The Black-Scholes price of a double knock-out (Ikeda-Kunitomo series, AnalyticDoubleBarrierEngine)
// or double no-touch (Hui's series, AnalyticDoubleBarrierBinaryEngine) at volatility √v0,
// the limit of the Heston price as the vol of variance goes to 0 with v0 = θ.
// `terms` is the number of series terms of the knock-out engine (QuantLib's default is 5).
double blackScholesDoubleBarrier(const BenchCase& c, int terms);

// The Black-Scholes price at volatility √v0 of a European call or put on the
// case's model, to see how far the Heston price is from its limit.
double blackScholesVanilla(const HestonSet& m, bool isPut, double strike);

}  // namespace bench
