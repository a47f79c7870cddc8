#include "FEM/FemPricer.h"

#include <cmath>

#include "FEM/PricingDomain.h"
#include "Utility/StretchedGrid.h"
#include "VecMat/ErrorText.h"
#include "products/HestonParams.h"
#include "products/Product.h"

namespace Tarvik {

namespace {

// A grid that rounding has collapsed would make singular elements, which the
// numerical library answers by ending the process; refuse it here instead.
void requireIncreasing(const Vector& grid, const char* message) {
  for (std::size_t i = 1; i < grid.size; ++i) {
    if (!(grid[i - 1] < grid[i])) {
      raiseError(message);
    }
  }
}

}  // namespace

FemPricer::FemPricer(const Product& product_, const HestonParams& params_, std::int32_t varianceIntervals,
                     std::int32_t logSpotIntervals, std::int32_t timeSteps_)
    : product(&product_), params(&params_), timeSteps(0) {
  const PricingDomain domain = pricingDomain(product_, params_);
  const VectorPtr none = makeVector(0);

  // No concentration points: the variance grid is uniform.
  VectorPtr varianceGrid = makeStretchedGrid(0.0, domain.varianceUpper, static_cast<std::uint64_t>(varianceIntervals),
                                             params_.v0, none, none, none);
  requireIncreasing(*varianceGrid, "the variance grid is too fine for double precision: use fewer variance intervals");
  VectorPtr logSpotGrid =
      makeStretchedGrid(domain.logSpotLower, domain.logSpotUpper, static_cast<std::uint64_t>(logSpotIntervals), 0.1,
                        domain.concentrationPoints, none, none);
  requireIncreasing(*logSpotGrid, "the log-spot grid is too fine for double precision: use fewer log-spot intervals");

  mesh = buildMesh(varianceGrid, logSpotGrid);
  timeSteps = timeSteps_;
}

}  // namespace Tarvik
