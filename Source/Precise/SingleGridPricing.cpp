#include "Precise/SingleGridPricing.h"

#include <optional>

#include "Precise/EarlyExercise.h"
#include "Precise/EdgeConditions.h"
#include "Precise/KeyedGrid.h"
#include "Precise/SystemAssembly.h"
#include "Precise/TerminalValues.h"
#include "Precise/TimeMarch.h"
#include "products/BarrierSides.h"
#include "products/EuropeanVanilla.h"
#include "products/HestonParams.h"
#include "products/Product.h"

namespace Tarvik {

GridSize unitGrid(const PreciseDomain& domain, const GridUnit& unit, std::int32_t multiple) {
  return GridSize{domain.variance.unitIntervals() * multiple, domain.logSpot.unitIntervals() * multiple,
                  unit.timeSteps * multiple};
}

std::int64_t gridWork(const GridSize& grid, const SchemeOptions& options) {
  const std::int64_t nodes =
      (static_cast<std::int64_t>(grid.varianceIntervals) + 1) * (static_cast<std::int64_t>(grid.logSpotIntervals) + 1);
  return nodes * (static_cast<std::int64_t>(grid.timeSteps) + options.eulerHalfSteps / 2);
}

GridPricing priceOnGrid(const Product& product, const HestonParams& params, const PreciseDomain& domain,
                        const GridSize& grid, std::int32_t multiple, const SchemeOptions& options,
                        const StopQuery& stopRequested, bool withEuropean) {
  const std::vector<double> variance =
      multiple > 0 ? domain.variance.grid(multiple) : domain.variance.gridWithIntervals(grid.varianceIntervals);
  const std::vector<double> logSpot =
      multiple > 0 ? domain.logSpot.grid(multiple) : domain.logSpot.gridWithIntervals(grid.logSpotIntervals);
  // Where 2κθ ≥ σ² the singular branch has no finite energy and the Galerkin
  // rows exclude it themselves; for a barrier product they also converge more
  // evenly there (measured), for a vanilla the transport rows do.
  const bool fellerFails = 2.0 * params.kappa * params.theta < params.sigma * params.sigma;
  const bool transportAtZero = options.zeroVarianceEquation && (fellerFails || hasVanillaEdges(product));
  const SpatialSystem system = assembleSystem(params, variance, logSpot, options.topCrossFlux, options.diagonal,
                                              transportAtZero, options.upwindZeroVarianceDrift);
  const EdgeConditions edges(product, params, system, options);
  std::optional<EarlyExercise> exercise;
  const bool american = kindOf(product) == ProductKind::american;
  if (american) {
    exercise.emplace(product, system);
  }
  Eigen::VectorXd terminal = terminalValues(product, system, options);
  const bool companion = american && withEuropean;
  // The European's edges hold its own far-field values, not the exercise value.
  std::optional<EuropeanVanilla> europeanProduct;
  std::optional<EdgeConditions> europeanEdges;
  CompanionMarch european;
  if (companion) {
    europeanProduct.emplace(product.maturity, product.strike, product.isPut);
    europeanEdges.emplace(*europeanProduct, params, system, options);
    european.edges = &*europeanEdges;
    european.state.today = terminal;
  }
  const MarchResult march = marchToToday(system, edges, std::move(terminal), product.maturity, grid.timeSteps, options,
                                         stopRequested, exercise ? &*exercise : nullptr,
                                         companion ? &european : nullptr);
  const std::size_t j0 = nodeIndexOf(variance, domain.v0);
  const std::size_t k0 = nodeIndexOf(logSpot, domain.logSpot0);
  GridPricing result;
  result.values = readOff(system, march, j0, k0, params.spot, params.v0);
  if (companion) {
    result.european = readOff(system, european.state, j0, k0, params.spot, params.v0);
    result.hasEuropean = true;
  }
  result.grid = GridSize{static_cast<std::int32_t>(variance.size() - 1), static_cast<std::int32_t>(logSpot.size() - 1),
                         grid.timeSteps};
  result.work = gridWork(result.grid, options) * (companion ? 2 : 1);
  return result;
}

}  // namespace Tarvik
