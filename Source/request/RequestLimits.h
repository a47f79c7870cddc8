#pragma once

#include <cstdint>

#include "platform/WorksheetLimits.h"

namespace Tarvik {

// Largest grids we price: the library's sparse matrices index with 32-bit
// integers and end the process when an allocation fails, so sizes stay well
// inside both limits. 250000 nodes take about 500 MB (the four coordinate-form
// matrices about 49 bytes an entry, ten entries a row reserved); a million
// took 1.9 GB and close to a minute before the first time step.
inline constexpr std::int64_t maxGridNodes = 250'000;
inline constexpr std::int32_t maxTimeSteps = 1'000'000;
// Intervals + 2 rows or columns of the result table in a worksheet array.
inline constexpr std::int32_t maxSideIntervals = static_cast<std::int32_t>(platform::maxArraySide) - 2;
// Nodes × time steps of one pricing (summed over every grid a pricing tries):
// a worksheet cannot stop a cell, so no request may run for more than about
// ten minutes on one core.
inline constexpr std::int64_t maxNodeSteps = 50'000'000;

}  // namespace Tarvik
