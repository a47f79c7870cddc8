#pragma once

#include "Precise/PriceAndGreeks.h"

namespace Tarvik {

class Product;
struct HestonParams;

// What a knock-out, no-touch or one-touch whose barrier is touched already
// (products/BarrierSides.h: barrierTouched) is worth, with nothing left to
// price: the knock-out its rebate, paid at the hit, now; the no-touch 0; the
// one-touch its payment of 1 at maturity, e^(-rT), whose theta is r e^(-rT)
// as the payment comes nearer. Every other greek and the error estimate are 0.
// A knock-in touched is the vanilla, which the request prices as one.
PriceAndGreeks touchedValue(const Product& product, const HestonParams& params);

}  // namespace Tarvik
