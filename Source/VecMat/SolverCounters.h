#pragma once

#include <cstdint>

namespace Tarvik {

// What the own GMRES did on the calling thread, for measurements; the pricer
// never reads it. Updated once per solve, so it costs nothing per cycle.
struct SolverCounters {
  std::uint64_t gmresCalls = 0;
  std::uint64_t gmresCycles = 0;  // restart cycles that ran Arnoldi steps
  std::uint64_t gmresMaxCycles = 0;  // most cycles in one call
  std::uint64_t gmresUnconverged = 0;  // calls that ended at the cycle limit
};

SolverCounters& solverCounters();

}  // namespace Tarvik
