#include "PreciseEngine.h"

#include <exception>

#include "Timing.h"
#include "VecMat/Matrix.h"
#include "request/PriceWithGreeksRequest.h"
#include "request/RequestRanges.h"

namespace bench {

namespace {

PreciseRun runWithGoal(const BenchCase& c, const Tarvik::MatrixPtr& goal, double budget, int maxRuns) {
  const HestonSet& m = c.model;
  const Tarvik::MatrixPtr model = Tarvik::modelRange(
      {m.spot, m.rate, m.dividend, m.maturity, m.kappa, m.theta, m.sigma, m.rho, m.v0});
  const Tarvik::StopQuery neverStop = [] { return false; };
  PreciseRun run;
  try {
    const Timed timed = medianTime(
        [&] {
          // The scheme, which this benchmark measures, also for the vanillas.
          run.result = Tarvik::priceWithGreeksRequest(productName(c.kind), model, goal, c.isPut ? 0 : 1, c.strike,
                                                      c.lower, c.upper, c.rebate, neverStop, "pde");
        },
        budget, maxRuns);
    run.seconds = timed.seconds;
    run.runs = timed.runs;
  } catch (const std::exception& e) {
    run.failure = e.what();
  }
  return run;
}

}  // namespace

PreciseRun runPrecise(const BenchCase& c, double accuracy, double budget, int maxRuns) {
  Tarvik::MatrixPtr goal;  // null: the argument left out
  if (accuracy > 0) {
    goal = Tarvik::makeMatrix(1, 1);
    (*goal)(0, 0) = accuracy;
  }
  return runWithGoal(c, goal, budget, maxRuns);
}

PreciseRun runPreciseOnGrid(const BenchCase& c, const Tarvik::GridSize& grid, double budget, int maxRuns) {
  const Tarvik::MatrixPtr goal = Tarvik::makeMatrix(3, 1);
  (*goal)(0, 0) = grid.varianceIntervals;
  (*goal)(1, 0) = grid.logSpotIntervals;
  (*goal)(2, 0) = grid.timeSteps;
  return runWithGoal(c, goal, budget, maxRuns);
}

}  // namespace bench
