#pragma once

#include "BenchCases.h"

namespace bench {

struct OurRun {
  double price = 0;
  double seconds = 0;
  int runs = 0;
  double cyclesPerStep = 0;  // GMRES restart cycles per time step (all steps use it with solver 0)
  int maxCycles = 0;  // most cycles in one step
  int limitSteps = 0;  // steps that ended at the 100-cycle limit
  int nodes = 0;
  int steps = 0;
};

// Prices the case through the pricing request, as the worksheet function does.
OurRun runOurs(const BenchCase& c, const OurGrid& g, int solver, double budget, int maxRuns);

}  // namespace bench
