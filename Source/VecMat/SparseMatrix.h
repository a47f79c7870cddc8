#pragma once

#include <cstddef>

// The library header needs size_t declared before it.
#include <gsl/gsl_spmatrix.h>

#include "VecMat/Vector.h"

namespace Tarvik {

// Order of the additions in GMRES's dot products and norms: `library` as the
// numerical library's routines take them (results the same to the bit), `split`
// in four interleaved partial sums (faster; results agree to rounding).
enum class SumOrder { library, split };

// How a GMRES solve ended: whether its stopping test was met, and otherwise
// the true relative residual ||b - A·x|| / ||b|| of the iterate it returned.
struct GmresReport {
  bool converged = true;
  double relativeResidual = 0.0;
};

// Owner of one library sparse matrix in coordinate (triplet) form. It stays in
// that form for its whole life: assembly edits single entries and the products
// and solvers work on it directly. Neither copied nor shared.
class SparseMatrix {
 public:
  SparseMatrix(std::size_t rows, std::size_t columns);
  ~SparseMatrix();
  SparseMatrix(const SparseMatrix&) = delete;
  SparseMatrix& operator=(const SparseMatrix&) = delete;

  std::size_t rows() const { return matrix->size1; }
  std::size_t columns() const { return matrix->size2; }

  double get(std::size_t i, std::size_t j) const;
  void set(std::size_t i, std::size_t j, double x);
  // Read-add-write of one entry: the only assembly primitive.
  void add(std::size_t i, std::size_t j, double x);
  // y = A·x as a new vector of rows() elements.
  VectorPtr multiply(const gsl_vector& x) const;
  VectorPtr multiply(const VectorPtr& x) const { return multiply(*x); }

  // Iterative solvers of this·x = b. Each overwrites x0's array with its last
  // iterate and returns a distinct copy of it; this matrix and b stay unchanged.
  // A zero b gives the zero vector at once.
  //
  // Restarted GMRES with a Jacobi preconditioner; returns the last iterate
  // when the cycle limit is reached, and says so in *report when one is given.
  // `order` picks the order of the additions in the Gram-Schmidt dot products
  // and norms (SumOrder).
  VectorPtr gmres(const VectorPtr& x0, const VectorPtr& b, std::size_t maxCycles, double tolerance,
                  std::size_t restart, SumOrder order = SumOrder::library, GmresReport* report = nullptr) const;
  // Conjugate gradient squared; raises "CGS not converged" at the limit.
  VectorPtr cgs(const VectorPtr& x0, const VectorPtr& b, std::size_t maxIterations, double tolerance) const;
  // The numerical library's GMRES; raises "iterative solver not converged"
  // unless the library reports success.
  VectorPtr gslGmres(const VectorPtr& x0, const VectorPtr& b, double tolerance) const;

  // Reorders the stored entries so that each row's entries are contiguous, rows
  // ascending, keeping the order of the entries within every row (a stable sort
  // by row). Values, and every row sum the products form, stay the same to the
  // bit; the products then read and write memory in order. Stays in coordinate form.
  void groupRows();

  // The library record, for code that walks the stored entries.
  gsl_spmatrix* raw() const { return matrix; }

 private:
  gsl_spmatrix* matrix;
};

}  // namespace Tarvik
