#pragma once

#include "Precise/PriceAndGreeks.h"

namespace Tarvik {

class Product;
struct HestonParams;

// A European vanilla by the semi-analytic formula (Analytic/HestonSlice.h):
// price, greeks and the quadrature's error estimate, marked as the formula's.
// The quadrature aims at 1e-13 of the out-of-the-money price whatever the
// accuracy; an accuracy asked below what it reached is refused, as the scheme
// refuses one it cannot reach. Everything is local to the call.
PriceAndGreeks priceByFormula(const Product& vanilla, const HestonParams& params, const AccuracyGoal& goal);

}  // namespace Tarvik
