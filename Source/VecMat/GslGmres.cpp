/*
 * Solves a sparse system with the numerical library's GMRES, calling its iterate routine until it
 * reports something other than "continue" or the call limit is reached. The iterate lives in x0,
 * which is therefore overwritten; the caller receives a copy.
 */
#include <gsl/gsl_errno.h>
#include <gsl/gsl_splinalg.h>

#include <cstddef>
#include <new>

#include "VecMat/ErrorText.h"
#include "VecMat/LibraryMemory.h"
#include "VecMat/SparseMatrix.h"
#include "VecMat/ZeroSolution.h"

namespace Tarvik {

namespace {

constexpr std::size_t krylovSize = 12;
constexpr std::size_t maxIterateCalls = 500;

// Owns the library's GMRES workspace for one solve.
class GmresWorkspace {
 public:
  // The comma operator runs the memory probe before the library allocates. It asks for (12 + 4) ·
  // 8 = 128 bytes per unknown.
  explicit GmresWorkspace(std::size_t n)
      : workspace((requireLibraryMemory(n, (krylovSize + 4) * sizeof(double)),
                   gsl_splinalg_itersolve_alloc(gsl_splinalg_itersolve_gmres, n, krylovSize))) {
    if (workspace == nullptr) {
      throw std::bad_alloc();
    }
  }
  ~GmresWorkspace() { gsl_splinalg_itersolve_free(workspace); }
  GmresWorkspace(const GmresWorkspace&) = delete;
  GmresWorkspace& operator=(const GmresWorkspace&) = delete;

  gsl_splinalg_itersolve* get() const { return workspace; }

 private:
  gsl_splinalg_itersolve* workspace;
};

}  // namespace

VectorPtr SparseMatrix::gslGmres(const VectorPtr& x0, const VectorPtr& b, double tolerance) const {
  // The library's relative test would compare against zero and never succeed.
  if (norm(*b) == 0.0) {
    return zeroSolution(x0);
  }
  int status = GSL_CONTINUE;
  {
    // The inner block releases the workspace before the status is judged.
    const GmresWorkspace workspace(columns());
    for (std::size_t calls = 0; calls < maxIterateCalls; ++calls) {
      status = gsl_splinalg_itersolve_iterate(matrix, b.get(), tolerance, x0.get(), workspace.get());
      if (status != GSL_CONTINUE) {
        break;
      }
    }
  }
  // A status still at GSL_CONTINUE after the last call counts as a failure too.
  if (status != GSL_SUCCESS) {
    raiseError("iterative solver not converged");
  }
  return copyOf(x0);
}

}  // namespace Tarvik
