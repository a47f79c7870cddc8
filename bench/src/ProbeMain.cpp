// Prices the ladder's rungs on the desk sweep one by one, as X_BrantelPrice
// would, up to one rung past where its rule stops at 1e-5 × spot (or the work
// cap), and prints each rung's price, time and the estimate: the data on which
// a stopping rule can be replayed against the true error.
// Arguments: a text that the case labels must contain (all cases without one
// or with an empty one), then optionally the time steps a unit instead of the
// probe's choice.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "Precise/AccuracyLadder.h"
#include "Precise/PreciseDomain.h"
#include "Precise/SingleGridPricing.h"
#include "Precise/TimeStepChoice.h"
#include "QuantLibEngines.h"
#include "SweepCases.h"
#include "products/EuropeanVanilla.h"
#include "products/HestonParams.h"

using namespace bench;

namespace {

constexpr std::int32_t ladder[] = {2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64, 96, 128};
constexpr std::int64_t workCap = 50000000;

double seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string filter = argc > 1 ? argv[1] : "";
  const int stepsPerUnit = argc > 2 ? std::atoi(argv[2]) : 0;
  for (const PriceCase& c : sweepCases()) {
    if (!filter.empty() && c.contract.label.find(filter) == std::string::npos) {
      continue;
    }
    const HestonSet& m = c.contract.model;
    const Tarvik::HestonParams p =
        Tarvik::makeHestonParams(m.spot, m.rate, m.dividend, m.kappa, m.theta, m.sigma, m.rho, m.v0);
    const Tarvik::EuropeanVanilla product(m.maturity, c.contract.strike, c.contract.isPut ? 1 : 0);
    const double reference = analyticVanilla(c.contract, false);
    const double tolerance = 1e-5 * m.spot;
    try {
      const Tarvik::SchemeOptions options;
      Tarvik::GridUnit unit;
      const auto start = std::chrono::steady_clock::now();
      const Tarvik::PreciseDomain domain = Tarvik::preciseDomain(product, p, unit);
      unit.timeSteps = stepsPerUnit > 0
                           ? stepsPerUnit
                           : Tarvik::chooseTimeSteps(product, p, domain, unit, options, Tarvik::StopQuery{}).stepsPerUnit;
      std::printf("case|%s|%.15g|%.15g|%d|%.6f\n", c.contract.label.c_str(), reference, tolerance, unit.timeSteps,
                  seconds(start));
      std::vector<Tarvik::Rung> rungs;
      std::int64_t work = 0;
      bool stopped = false;
      for (const std::int32_t multiple : ladder) {
        const Tarvik::GridSize grid = Tarvik::unitGrid(domain, unit, multiple);
        work += Tarvik::gridWork(grid, options);
        if (work > workCap) {
          break;
        }
        const auto t0 = std::chrono::steady_clock::now();
        const Tarvik::GridPricing g =
            Tarvik::priceOnGrid(product, p, domain, grid, multiple, options, Tarvik::StopQuery{});
        rungs.push_back(Tarvik::Rung{multiple, g.values});
        const Tarvik::LadderEstimate e = Tarvik::estimateFromRungs(rungs);
        std::printf("rung|%d|%.15g|%.6f|%.3e|%d|%.15g\n", multiple, g.values.price, seconds(t0), e.error,
                    e.trusted ? 1 : 0, e.values.price);
        std::fflush(stdout);
        if (stopped) {
          break;
        }
        stopped = e.trusted && e.error <= tolerance;
      }
    } catch (const std::exception& e) {
      std::printf("failed|%s|%s\n", c.contract.label.c_str(), e.what());
    }
  }
}
