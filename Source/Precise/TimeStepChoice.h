#pragma once

#include <cstdint>
#include <vector>

#include "Precise/Extrapolation.h"
#include "Precise/PreciseDomain.h"
#include "Precise/PriceAndGreeks.h"
#include "Precise/SchemeOptions.h"

namespace Tarvik {

class Product;
struct HestonParams;

// Time steps a unit for the ladder's grids of this case. Crank-Nicolson's time
// error is second order like the space error and on most cases smaller, so 2
// steps a unit suffice. A probe on the two coarsest rungs, each with 2 and 6
// steps a unit (a few milliseconds), splits their error into a space and a
// time term. Where the two terms nearly cancel (less than half the space term
// left) the rungs converge with no stable order until far down the ladder, so
// the steps are doubled; where the time term has the opposite sign and more
// than five times the space term's size, 3 steps a unit keep the estimate
// from running far above the error (both measured on the desk sweep).
struct TimeStepChoice {
  std::int32_t stepsPerUnit = 0;
  // The probe's pricings at the fewest steps, multiples 2 and 3: the ladder's
  // first two rungs where the fewest are chosen.
  std::int32_t fewest = 0;
  std::vector<Rung> fewestRungs;
};

TimeStepChoice chooseTimeSteps(const Product& product, const HestonParams& params, const PreciseDomain& domain,
                               const GridUnit& unit, const SchemeOptions& options, const StopQuery& stopRequested);

}  // namespace Tarvik
