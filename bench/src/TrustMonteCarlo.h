#pragma once

#include <cstdint>
#include <string>

#include "TrustCases.h"
#include "TrustReference.h"

namespace bench {

// The Monte Carlo of a Heston barrier product ("Barrier", "KnockIn", "DNT",
// "Touch"), continuously monitored: Andersen's quadratic-exponential scheme for
// the variance and his log-spot step, a Brownian-bridge survival weight a step,
// three step counts (n, 2n, 4n) on the same normals, extrapolated at first
// order in the step; the vanilla and the terminal corridor digital, whose
// means the formula gives, as control variates. OpenMP over paths; the paths'
// seeds depend only on their index, so the result does not depend on the
// thread count.
struct MonteCarloResult {
  double value = 0;        // extrapolated from 2n and 4n
  double standardError = 0;
  double coarseValue = 0;  // the same extrapolation from n and 2n
  double finest = 0;       // 4n steps, no extrapolation
  double vanillaBias = 0;  // 4n steps' mean vanilla payoff less the formula's
  std::int64_t paths = 0;
  int steps = 0;  // 4n
  double seconds = 0;
};

// Paths are added until the extrapolation's standard error is below
// targetError, the time budget is spent, or the step's bias (the change from
// the coarser pair) outweighs the statistical error.
MonteCarloResult monteCarloBarrier(const TrustCase& c, double targetError, double budgetSeconds);

// 2κθ ≥ σ²: where QuantLib's FD barrier engines are a reference too.
bool fellerHolds(const HestonSet& m);

// A barrier row's reference: the Monte Carlo, and where Feller holds
// QuantLib's FD ladder too (fd, when computed beforehand, else computed here);
// the one with the smaller uncertainty, widened when the other disagrees with it.
TrustReference barrierReference(const TrustCase& c, bool quick, const TrustReference* fd = nullptr);

}  // namespace bench
