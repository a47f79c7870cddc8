#include "FEM/FemPricer.h"

#include <cmath>

#include "FEM/ReferenceMatrices.h"
#include "FEM/ResultTable.h"
#include "FEM/TimeLoop.h"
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
    : FemPricer(product_, params_, pricingDomain(product_, params_), varianceIntervals, logSpotIntervals,
                timeSteps_) {}

FemPricer::FemPricer(const Product& product_, const HestonParams& params_, const PricingDomain& domain,
                     std::int32_t varianceIntervals, std::int32_t logSpotIntervals, std::int32_t timeSteps_)
    : product(&product_), params(&params_), timeSteps(0) {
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

// Assembly, the time loop and the table, each in the file named after it.
MatrixPtr FemPricer::price(std::int32_t solver) const {
  const double T = product->maturity;
  const VectorPtr timeGrid = uniformGrid(0.0, T, static_cast<std::uint64_t>(timeSteps));
  const double dt = T / static_cast<double>(timeGrid->size - 1);

  const ReferenceMatrices global(*product, *params, mesh, dt);
  VectorPtr U = makeVector(mesh.nodes.size());
  product->fillPayoff(U, mesh);
  U = stepBackToToday(global, *product, *params, mesh, U, *timeGrid, timeSteps, solver);
  return resultTable(mesh, U, *params);
}

}  // namespace Tarvik
