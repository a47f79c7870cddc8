/*
 * Replaces the double barrier's payoff with a constant, whatever the spot.
 */
#include "products/DoubleNoTouch.h"

namespace Tarvik {

std::int32_t DoubleNoTouch::kind() const { return 2; }

double DoubleNoTouch::payoff(double /*spot*/) const { return 1.0; }

}  // namespace Tarvik
