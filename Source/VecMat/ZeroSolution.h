#pragma once

#include "VecMat/Vector.h"

namespace Tarvik {

// The solution of a non-singular system with a zero right-hand side. The
// solvers answer it at once: their relative tests would divide by ‖b‖ = 0.
// Written into x0 like any final iterate, and returned as a distinct copy.
inline VectorPtr zeroSolution(const VectorPtr& x0) {
  x0->fill(0.0);
  return copyOf(x0);
}

}  // namespace Tarvik
