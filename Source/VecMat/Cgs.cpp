/*
 * Solves A·x = b by the conjugate gradient squared iteration, which needs products with A but none
 * with its transpose. Each pass tests the residual relative to the norm of b, then builds
 * directions from the previous ones and moves x and r by the same alpha. Reaching the iteration
 * limit raises an error instead of returning the last iterate.
 */
#include <cstddef>
#include <memory>

#include "VecMat/ErrorText.h"
#include "VecMat/SparseMatrix.h"
#include "VecMat/ZeroSolution.h"

namespace Tarvik {

VectorPtr SparseMatrix::cgs(const VectorPtr& x0, const VectorPtr& b, std::size_t maxIterations,
                            double tolerance) const {
  const double bnorm = norm(*b);
  if (bnorm == 0.0) {
    return zeroSolution(x0);
  }
  // Another name for x0: the steps below update the caller's start vector, while the return value
  // is a copy.
  const VectorPtr& x = x0;
  const VectorPtr r = b - multiply(x);
  const VectorPtr shadow = copyOf(r);

  VectorPtr u = std::make_shared<Vector>();
  VectorPtr p = std::make_shared<Vector>();
  VectorPtr q = std::make_shared<Vector>();
  VectorPtr vHat = std::make_shared<Vector>();
  double rhoPrev = 0.0;

  for (std::size_t i = 1; i <= maxIterations; ++i) {
    if (norm(*r) / bnorm <= tolerance) {
      return copyOf(x);
    }
    const double rho = dot(*r, *shadow);
    if (i == 1) {
      // Copies: r changes in place below, u and p keep the first residual.
      u = copyOf(r);
      p = copyOf(u);
    } else {
      const double beta = rho / rhoPrev;
      u = r + beta * q;
      p = u + beta * (q + beta * p);
    }
    vHat = multiply(p);
    const double alpha = rho / dot(*vHat, *shadow);
    q = u - alpha * vHat;
    const VectorPtr uHat = u + q;
    u = uHat;
    x += alpha * uHat;
    const VectorPtr qHat = multiply(uHat);
    r -= alpha * qHat;
    rhoPrev = rho;
  }
  raiseError("CGS not converged");
}

}  // namespace Tarvik
