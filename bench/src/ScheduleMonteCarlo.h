#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "BenchCases.h"

namespace bench {

// A Heston product on a schedule for the Monte Carlo references: a barrier
// watched only at its dates (or all the time), cash dividends, a European
// vanilla; optionally Bates's lognormal jumps on top of the diffusion.
enum class ScheduleProduct { vanilla, knockOut, noTouch, touch };

struct CashDividend {
  double time, amount;
};

// Compound-Poisson log-jumps: intensity, mean and vol of each log-jump; the
// drift is compensated, r - q - intensity (exp(mean + vol^2/2) - 1).
struct Jumps {
  double intensity = 0, mean = 0, vol = 0;
};

struct ScheduleCase {
  std::string id;
  ScheduleProduct product = ScheduleProduct::vanilla;
  HestonSet model;
  bool isCall = true;
  double strike = 100, lower = 0, upper = 0, rebate = 0;  // a barrier of 0 is none
  std::vector<double> dates;                              // monitoring dates, the maturity last
  std::vector<CashDividend> dividends;
  Jumps jumps;
  // Watched all the time: the Brownian-bridge chance of a touch between step
  // ends on the diffusive move, a jump's landing checked at the step's end.
  bool continuous = false;
  // The controls' exact means: the discounted vanilla (same strike and side)
  // on the path without cash dividends, from an independent Heston (or Bates) formula.
  double controlVanilla = 0;
  // Off for a check of the vanilla itself against its formula: the forward alone.
  bool vanillaControl = true;
};

struct ScheduleResult {
  double value = 0, standardError = 0;    // the fine level, vanilla and forward as controls
  double coarse = 0;                      // the coarse level (half the steps), same paths
  double stepChange = 0, stepChangeSe = 0;  // fine less coarse, and its standard error
  double vanillaBias = 0, vanillaBiasSe = 0;  // the fine level's plain vanilla mean less the formula's
  std::int64_t paths = 0;
  int fineSteps = 0;
  double seconds = 0;
};

// Andersen's QE scheme with his martingale correction, every date and
// dividend time on a step; jumps by their exact count a fine step (the coarse
// step takes the sum of its two fine steps' jumps); the coarse level takes half the fine steps
// on the same Brownian increments. Paths are added until the standard error
// is below targetError or the budget is spent; OpenMP over chunks of paths
// whose seeds depend only on their index.
ScheduleResult scheduleMonteCarlo(const ScheduleCase& c, int coarseStepsPerYear, double targetError,
                                  double budgetSeconds);

// n dates spread evenly up to maturity, the last on it.
inline std::vector<double> equalDates(double maturity, int n) {
  std::vector<double> d;
  for (int i = 1; i <= n; ++i) {
    d.push_back(maturity * i / n);
  }
  return d;
}

}  // namespace bench
