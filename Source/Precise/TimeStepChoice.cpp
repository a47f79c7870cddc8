#include "Precise/TimeStepChoice.h"

#include <cmath>

#include "Precise/SingleGridPricing.h"

namespace Tarvik {

namespace {

constexpr std::int32_t fewest = 2;
constexpr std::int32_t probeMore = 6;

NodeGreeks priceAt(const Product& product, const HestonParams& params, const PreciseDomain& domain,
                   const GridUnit& unit, std::int32_t multiple, std::int32_t stepsPerUnit, const SchemeOptions& options,
                   const StopQuery& stopRequested) {
  GridSize grid = unitGrid(domain, unit, multiple);
  grid.timeSteps = stepsPerUnit * multiple;
  return priceOnGrid(product, params, domain, grid, multiple, options, stopRequested).values;
}

std::int32_t stepsFor(double timeTerm, double spaceTerm);

}  // namespace

TimeStepChoice chooseTimeSteps(const Product& product, const HestonParams& params, const PreciseDomain& domain,
                               const GridUnit& unit, const SchemeOptions& options, const StopQuery& stopRequested) {
  TimeStepChoice choice;
  choice.fewest = fewest;
  // The error at multiple m with s steps a unit taken as X/m² + T/(s·m)².
  const double fewSquared = fewest * fewest;
  const double moreSquared = probeMore * probeMore;
  const std::int32_t multiples[2] = {2, 3};
  double timeFree[2];
  double timeTerm = 0.0;
  for (int i = 0; i < 2; ++i) {
    const double m = multiples[i];
    const NodeGreeks fewValues = priceAt(product, params, domain, unit, multiples[i], fewest, options, stopRequested);
    choice.fewestRungs.push_back(Rung{multiples[i], fewValues});
    const double few = fewValues.price;
    const double more =
        priceAt(product, params, domain, unit, multiples[i], probeMore, options, stopRequested).price;
    timeFree[i] = more + (more - few) / (moreSquared / fewSquared - 1.0);
    timeTerm = (few - more) * m * m / (1.0 / fewSquared - 1.0 / moreSquared);
  }
  const double m0 = multiples[0];
  const double m1 = multiples[1];
  const double spaceTerm = (timeFree[0] - timeFree[1]) / (1.0 / (m0 * m0) - 1.0 / (m1 * m1));
  choice.stepsPerUnit = stepsFor(timeTerm, spaceTerm);
  return choice;
}

namespace {

std::int32_t stepsFor(double timeTerm, double spaceTerm) {
  if (!(std::fabs(spaceTerm) > 0.0)) {
    return fewest;
  }
  // The time term over the space term at the fewest steps.
  const double ratio = timeTerm / (fewest * fewest) / spaceTerm;
  if (std::fabs(1.0 + ratio) < 0.5) {
    return 2 * fewest;
  }
  return ratio < -5.0 ? fewest + 1 : fewest;
}

}  // namespace

}  // namespace Tarvik
