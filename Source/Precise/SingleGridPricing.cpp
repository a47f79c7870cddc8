#include "Precise/SingleGridPricing.h"

#include <optional>
#include <vector>

#include "Precise/DateChanges.h"
#include "Precise/EarlyExercise.h"
#include "Precise/EdgeConditions.h"
#include "Precise/JumpIntegral.h"
#include "Precise/KeyedGrid.h"
#include "Precise/MarchDates.h"
#include "Precise/SystemAssembly.h"
#include "Precise/TerminalValues.h"
#include "Precise/TimeMarch.h"
#include "products/BarrierSides.h"
#include "products/EuropeanVanilla.h"
#include "products/HestonParams.h"
#include "products/ModelPieces.h"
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

namespace {

// Dates that change the values need time steps that refine with the rung;
// a curve's pillars alone leave the solution smooth across them.
std::int32_t minSteps(const Product& product, const HestonParams& params, std::int32_t multiple) {
  return multiple > 0 && hasValueDates(product, params) ? minStepsForMultiple(multiple) : 1;
}

}  // namespace

std::int32_t marchedSteps(const Product& product, const HestonParams& params, const GridSize& grid,
                          std::int32_t multiple) {
  const SchemeOptions options;
  const MarchDates plan = marchDates(product, params, grid.timeSteps, minSteps(product, params, multiple),
                                     options.eulerHalfSteps / 2);
  // A factorisation costs about as much as this many steps' substitutions
  // (the band LU's elimination against its substitution).
  constexpr std::int32_t stepsPerFactorisation = 20;
  return plan.totalSteps + stepsPerFactorisation * (plan.factorisations - 1);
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
  bool fellerFails = false;
  const HestonParams spread = pieceEnvelope(params, product.maturity);
  for (const HestonParams& p : {params, spread}) {
    fellerFails = fellerFails || 2.0 * p.kappa * p.theta < p.sigma * p.sigma;
  }
  const bool transportAtZero = options.zeroVarianceEquation && (fellerFails || hasVanillaEdges(product));
  // One system a distinct stretch of rates; the mass is the same in all.
  const MarchDates plan =
      marchDates(product, params, grid.timeSteps, minSteps(product, params, multiple),
                 options.eulerHalfSteps / 2);
  // The first stretch's system serves the edges and the dates (its nodes are
  // every stretch's); another stretch's rates are assembled when the march
  // reaches them, one at a time.
  const auto assembled = [&](std::size_t rates) {
    return assembleSystem(withJumpTerms(plan.rates[rates]), variance, logSpot, options.topCrossFlux, options.diagonal,
                          transportAtZero, options.upwindZeroVarianceDrift);
  };
  const SpatialSystem system = assembled(0);
  std::optional<SpatialSystem> current;
  std::size_t currentRates = 0;
  const SystemFor systemFor = [&](std::size_t rates) -> const SpatialSystem& {
    if (rates == 0) {
      return system;
    }
    if (!current || currentRates != rates) {
      current.reset();
      current.emplace(assembled(rates));
      currentRates = rates;
    }
    return *current;
  };
  const EdgeConditions edges(product, params, system, options);
  std::optional<EarlyExercise> exercise;
  const bool american = kindOf(product) == ProductKind::american;
  if (american && !bermudan(product)) {
    exercise.emplace(product, system);
  }
  const DateChanges changes(product, system, edges);
  Eigen::VectorXd terminal = terminalValues(product, system, options);
  if (plan.knockAtMaturity) {
    changes.knock(terminal);
  }
  const bool companion = american && withEuropean;
  // The European's edges hold its own far-field values, not the exercise value.
  std::optional<EuropeanVanilla> europeanProduct;
  std::optional<EdgeConditions> europeanEdges;
  std::optional<DateChanges> europeanChanges;
  CompanionMarch european;
  if (companion) {
    europeanProduct.emplace(product.maturity, product.strike, product.isPut);
    europeanEdges.emplace(*europeanProduct, params, system, options);
    europeanChanges.emplace(*europeanProduct, system, *europeanEdges);
    european.edges = &*europeanEdges;
    european.state.today = terminal;
  }
  const DateChange atDate = [&](const MarchStretch& ended, Eigen::VectorXd& u, bool isCompanion) {
    const DateChanges& c = isCompanion ? *europeanChanges : changes;
    if (ended.knock) {
      c.knock(u);
    }
    const bool exercisable = !isCompanion && american;
    if (exercisable && ended.exercise) {
      c.exercise(u);
    }
    if (ended.cashDividend != 0.0) {
      c.dropSpot(ended.cashDividend, ended.tauEnd, u);
      if (exercisable && exercise) {
        exercise->restart(u);
      } else if (exercisable && ended.exercise) {
        c.exercise(u);
      }
    }
  };
  // Beyond a barrier's side the values are the edge's (the rebate or 0).
  std::optional<JumpIntegral> jumps;
  if (params.jumpIntensity > 0.0) {
    const BarrierSides held = barrierLevels(product);
    jumps.emplace(system, params, held.lower, held.upper);
  }
  const MarchResult march = marchToToday(systemFor, plan.stretches, edges, std::move(terminal), options,
                                         stopRequested, exercise ? &*exercise : nullptr,
                                         companion ? &european : nullptr, atDate, jumps ? &*jumps : nullptr);
  const std::size_t j0 = nodeIndexOf(variance, domain.v0);
  const std::size_t k0 = nodeIndexOf(logSpot, domain.logSpot0);
  GridPricing result;
  result.values = readOff(system, march, j0, k0, params.spot, params.v0);
  if (companion) {
    result.european = readOff(system, european.state, j0, k0, params.spot, params.v0);
    result.hasEuropean = true;
  }
  result.grid = GridSize{static_cast<std::int32_t>(variance.size() - 1), static_cast<std::int32_t>(logSpot.size() - 1),
                         plan.totalSteps};
  result.work = gridWork(result.grid, options) * (companion ? 2 : 1);
  return result;
}

}  // namespace Tarvik
