// Replays the ladder on the desk sweep far past the default tolerance and
// prints, rung by rung, the true error, the estimate, the observed order and
// whether the rung is extrapolated: the data for tuning the stopping rule.
// Argument: a text that the case labels must contain (all cases without one).
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "Precise/AccuracyLadder.h"
#include "QuantLibEngines.h"
#include "SweepCases.h"
#include "products/EuropeanVanilla.h"
#include "products/HestonParams.h"

using namespace bench;

int main(int argc, char** argv) {
  const std::string filter = argc > 1 ? argv[1] : "";
  for (const PriceCase& c : sweepCases()) {
    if (!filter.empty() && c.contract.label.find(filter) == std::string::npos) {
      continue;
    }
    const HestonSet& m = c.contract.model;
    const Tarvik::HestonParams p =
        Tarvik::makeHestonParams(m.spot, m.rate, m.dividend, m.kappa, m.theta, m.sigma, m.rho, m.v0);
    const Tarvik::EuropeanVanilla product(m.maturity, c.contract.strike, c.contract.isPut ? 1 : 0);
    const double reference = analyticVanilla(c.contract, false);
    try {
      const Tarvik::LadderReport r =
          Tarvik::priceToTolerance(product, p, 1e-5 * m.spot, Tarvik::StopQuery{}, 50000000);
      std::printf("%s err %.2e est %.2e\n", c.contract.label.c_str(), r.result.price - reference, r.result.error);
      std::vector<Tarvik::Rung> so;
      for (const Tarvik::Rung& x : r.rungs) {
        so.push_back(x);
        const Tarvik::LadderEstimate e = Tarvik::estimateFromRungs(so);
        std::printf("  x%d err %+.3e  est %.2e order %.2f extrap %d true(extrap) %+.2e\n", x.multiple,
                    x.values.price - reference, e.error, e.order, e.extrapolated ? 1 : 0, e.values.price - reference);
      }
    } catch (const std::exception& e) {
      std::printf("%s failed: %s\n", c.contract.label.c_str(), e.what());
    }
  }
}
