#pragma once

#include "Precise/PriceAndGreeks.h"

namespace Tarvik {

class Product;
struct HestonParams;

// An American whose spot lies in its exercise region is worth its exercise
// value, S - K or K - S, whose delta is 1 or -1 and whose gamma, vega and
// theta are 0; the scheme's differences there read the exercise value off a
// log-spot grid and give a delta of 1.00006 or a gamma of -1e-6, and at the
// region's edge they reach across it. Taken as inside the region, where the
// exercise value is above 0: a price at the exercise value but for rounding
// (the scheme exercised the spot's node on its grids), or one within its
// error estimate of it whose delta the scheme gives within 1 % of ±1, so that
// a coarse grid's large estimate alone does not put a spot there. Other
// products and prices come back as they are.
PriceAndGreeks withExerciseGreeks(const Product& product, const HestonParams& params, PriceAndGreeks result);

}  // namespace Tarvik
