#include "OurEngine.h"

#include "Timing.h"
#include "VecMat/Matrix.h"
#include "VecMat/SolverCounters.h"
#include "request/PriceRequest.h"
#include "request/RequestRanges.h"

namespace bench {

OurRun runOurs(const BenchCase& c, const OurGrid& g, int solver, double budget, int maxRuns) {
  const HestonSet& m = c.model;
  const Tarvik::MatrixPtr model = Tarvik::modelRange(
      {m.spot, m.rate, m.dividend, m.maturity, m.kappa, m.theta, m.sigma, m.rho, m.v0});
  const Tarvik::MatrixPtr settings =
      Tarvik::settingsRange(g.variance, g.logSpot, g.time, static_cast<Tarvik::SolverChoice>(solver));
  OurRun run;
  Tarvik::SolverCounters before;
  const Timed timed = medianTime(
      [&] {
        before = Tarvik::solverCounters();
        Tarvik::solverCounters().gmresMaxCycles = 0;
        const Tarvik::MatrixPtr table = Tarvik::priceRequest(productName(c.kind), model, settings, c.isPut ? 0 : 1,
                                                             c.strike, c.lower, c.upper, c.rebate);
        run.price = (*table)(0, 0);
      },
      budget, maxRuns);
  const Tarvik::SolverCounters& after = Tarvik::solverCounters();
  run.seconds = timed.seconds;
  run.runs = timed.runs;
  run.steps = g.time;
  run.nodes = (g.variance + 1) * (g.logSpot + 1);
  const auto calls = static_cast<double>(after.gmresCalls - before.gmresCalls);
  run.cyclesPerStep = calls > 0 ? static_cast<double>(after.gmresCycles - before.gmresCycles) / calls : 0;
  run.maxCycles = static_cast<int>(after.gmresMaxCycles);
  run.limitSteps = static_cast<int>(after.gmresUnconverged - before.gmresUnconverged);
  return run;
}

}  // namespace bench
