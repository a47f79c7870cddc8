#include <algorithm>
#include <cmath>
#include <cstddef>

#include "VecMat/Matrix.h"
#include "VecMat/SolverCounters.h"
#include "VecMat/SparseMatrix.h"
#include "VecMat/ZeroSolution.h"

namespace Tarvik {

namespace {

// s·v as a new vector; v is a unit-stride row of the basis.
VectorPtr scaled(double s, const Vector& v) {
  VectorPtr result = makeVector(v.size);
  for (std::size_t k = 0; k < v.size; ++k) {
    (*result)[k] = s * v[k];
  }
  return result;
}

Vector basisRow(const Matrix& v, std::size_t k) { return v.row(static_cast<int>(k)); }

void countSolve(std::size_t cycles, bool converged) {
  SolverCounters& counters = solverCounters();
  ++counters.gmresCalls;
  counters.gmresCycles += cycles;
  counters.gmresMaxCycles = std::max<std::uint64_t>(counters.gmresMaxCycles, cycles);
  counters.gmresUnconverged += converged ? 0 : 1;
}

}  // namespace

SolverCounters& solverCounters() {
  thread_local SolverCounters counters;
  return counters;
}

VectorPtr SparseMatrix::gmres(const VectorPtr& x0, const VectorPtr& b, std::size_t maxCycles, double tolerance,
                              std::size_t restart) const {
  const double bnorm = norm(*b);
  if (bnorm == 0.0) {
    return zeroSolution(x0);
  }
  const std::size_t n = rows();

  // Jacobi preconditioner.
  SparseMatrix preconditioner(n, n);
  for (std::size_t i = 0; i < n; ++i) {
    preconditioner.set(i, i, 1.0 / get(i, i));
  }

  // At least one Arnoldi step, so a cycle always has a last step to end on.
  const std::size_t m = std::max<std::size_t>(1, std::min(restart, n));
  Matrix basis(m + 1, n);
  basis.fill(0.0);
  Vector y(m + 1);
  y.fill(0.0);
  Vector c(m);
  c.fill(0.0);
  Vector s(m);
  s.fill(0.0);

  const VectorPtr& x = x0;
  std::size_t cycle = 0;
  bool converged = false;
  for (; cycle < maxCycles; ++cycle) {
    const VectorPtr t = multiply(x);
    const VectorPtr d = b - t;
    const VectorPtr r = preconditioner.multiply(d);
    const double beta = norm(*r);
    if (beta / bnorm < tolerance) {
      converged = true;
      break;
    }
    basisRow(basis, 0).copyFrom(*(r / beta));

    Matrix h(m + 1, m);
    h.fill(0.0);
    Vector g(m + 1);
    g.fill(0.0);
    g[0] = beta;

    std::size_t e = m - 1;
    for (std::size_t j = 0; j < m; ++j) {
      Vector next = basisRow(basis, j + 1);
      next.copyFrom(*preconditioner.multiply(*multiply(basisRow(basis, j))));

      // Modified Gram-Schmidt: each projection sees the already reduced vector.
      for (std::size_t k = 0; k <= j; ++k) {
        const Vector vk = basisRow(basis, k);
        h(k, j) = dot(next, vk);
        next -= *scaled(h(k, j), vk);
      }
      h(j + 1, j) = norm(next);
      const double length = h(j + 1, j);
      for (std::size_t k = 0; k < n; ++k) {
        next[k] /= length;
      }

      for (std::size_t k = 0; k < j; ++k) {
        const double hk = h(k, j);
        const double hk1 = h(k + 1, j);
        h(k, j) = c[k] * hk - s[k] * hk1;
        h(k + 1, j) = s[k] * hk + c[k] * hk1;
      }

      const double rho = std::sqrt(h(j, j) * h(j, j) + h(j + 1, j) * h(j + 1, j));
      c[j] = h(j, j) / rho;
      s[j] = -h(j + 1, j) / rho;
      h(j, j) = rho;
      h(j + 1, j) = 0.0;

      const double gj = g[j];
      const double gj1 = g[j + 1];
      g[j] = c[j] * gj - s[j] * gj1;
      g[j + 1] = s[j] * gj + c[j] * gj1;

      if (std::fabs(g[j + 1]) / bnorm < tolerance) {
        e = j;
        break;
      }
    }

    // Back substitution on the leading (e + 1) x (e + 1) triangle.
    y[e] = g[e] / h(e, e);
    for (std::size_t i = e; i-- > 0;) {
      y[i] = g[i];
      for (std::size_t k = i + 1; k <= e; ++k) {
        y[i] -= h(i, k) * y[k];
      }
      y[i] /= h(i, i);
    }

    for (std::size_t j = 0; j <= e; ++j) {
      *x += *scaled(y[j], basisRow(basis, j));
    }
  }
  countSolve(cycle, converged);
  return copyOf(x);
}

}  // namespace Tarvik
