#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "VecMat/Matrix.h"
#include "VecMat/SolverCounters.h"
#include "VecMat/SparseKernels.h"
#include "VecMat/SparseMatrix.h"
#include "VecMat/SplitSums.h"
#include "VecMat/ZeroSolution.h"

namespace Tarvik {

namespace {

void countSolve(std::size_t cycles, bool converged) {
  SolverCounters& counters = solverCounters();
  ++counters.gmresCalls;
  counters.gmresCycles += cycles;
  counters.gmresMaxCycles = std::max<std::uint64_t>(counters.gmresMaxCycles, cycles);
  counters.gmresUnconverged += converged ? 0 : 1;
}

// The Jacobi preconditioner's entries 1 / A(i, i), read from the stored
// diagonal (an absent one reads 0, as with get).
std::vector<double> inverseDiagonal(const gsl_spmatrix& A) {
  std::vector<double> diagonal(A.size1, 0.0);
  for (std::size_t n = 0; n < A.nz; ++n) {
    if (A.i[n] == A.p[n]) {
      diagonal[static_cast<std::size_t>(A.i[n])] = A.data[n];
    }
  }
  for (double& d : diagonal) {
    d = 1.0 / d;
  }
  return diagonal;
}

}  // namespace

SolverCounters& solverCounters() {
  thread_local SolverCounters counters;
  return counters;
}

namespace {

// Restarted GMRES with the Jacobi preconditioner M. The vector operations share
// passes over the arrays: the product A·v with M, the first projection and, just
// ahead of the rows that read it, the division of v by its norm; each later
// subtraction with the next projection; the last one with the norm. Every
// element sees the same operations in the same order as when each operation is
// a separate pass over a new vector, and the preconditioner's product is the
// elementwise 0 + M(i, i)·w(i) of a diagonal sparse product, so with
// LibrarySums the iterates are the same to the bit; SplitSums changes only the
// order of the additions in the projections and norms.
template <typename Sums>
VectorPtr gmresWith(const gsl_spmatrix& A, const VectorPtr& x0, const VectorPtr& b, std::size_t maxCycles,
                    double tolerance, std::size_t restart, GmresReport* report) {
  const double bnorm = norm(*b);
  if (report != nullptr) {
    *report = GmresReport{};
  }
  if (bnorm == 0.0) {
    return zeroSolution(x0);
  }
  const std::size_t n = A.size1;
  const std::vector<double> minv = inverseDiagonal(A);
  const RowProduct product(A);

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
  Vector scratch(n);
  auto row = [&basis, n](std::size_t k) { return basis.data + k * n; };
  auto nothingToPrepare = [](std::size_t) {};

  double* const x = x0->data;
  const double* const rhs = b->data;
  std::size_t cycle = 0;
  bool converged = false;
  for (; cycle < maxCycles; ++cycle) {
    // Preconditioned residual from scratch, into row 0.
    double* const v0 = row(0);
    NormAccumulator residual;
    product.run(x, scratch.data, nothingToPrepare, [&](std::size_t r, double t) {
      v0[r] = 0.0 + minv[r] * (rhs[r] - t);
      residual.add(v0[r]);
    });
    const double beta = residual.value(n, v0[0]);
    if (beta / bnorm < tolerance) {
      converged = true;
      break;
    }
    // Row j of the basis still waits for its division by `pending`; the product
    // of Arnoldi step j does it just ahead of the rows that read it.
    double pending = beta;

    Matrix h(m + 1, m);
    h.fill(0.0);
    Vector g(m + 1);
    g.fill(0.0);
    g[0] = beta;

    std::size_t e = m - 1;
    for (std::size_t j = 0; j < m; ++j) {
      double* const next = row(j + 1);
      double* const vj = row(j);
      {
        const double* const first = row(0);
        const double divisor = pending;
        std::size_t divided = 0;
        typename Sums::Projection projection;
        product.run(
            vj, scratch.data,
            [&](std::size_t end) {
              for (; divided < end; ++divided) {
                vj[divided] = vj[divided] / divisor;
              }
            },
            [&](std::size_t r, double w) {
              next[r] = 0.0 + minv[r] * w;
              projection.add(r, next[r] * first[r]);
            });
        h(0, j) = projection.value();
      }
      // Modified Gram-Schmidt: each projection sees the already reduced vector.
      for (std::size_t k = 0; k < j; ++k) {
        const double hk = h(k, j);
        const double* const vk = row(k);
        const double* const vk1 = row(k + 1);
        h(k + 1, j) = Sums::subtractAndDot(next, hk, vk, vk1, n);
      }
      {
        const double hj = h(j, j);
        h(j + 1, j) = Sums::subtractAndNorm(next, hj, vj, n);
      }
      pending = h(j + 1, j);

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
      const double yj = y[j];
      const double* const vj = row(j);
      for (std::size_t i = 0; i < n; ++i) {
        x[i] += yj * vj[i];
      }
    }
  }
  countSolve(cycle, converged);
  if (!converged && report != nullptr) {
    // The stopping test measures the preconditioned residual; what the caller
    // needs to judge is the true one.
    NormAccumulator residual;
    product.run(x, scratch.data, nothingToPrepare, [&](std::size_t r, double t) {
      scratch[r] = rhs[r] - t;
      residual.add(scratch[r]);
    });
    *report = GmresReport{false, residual.value(n, scratch[0]) / bnorm};
  }
  return copyOf(x0);
}

}  // namespace

VectorPtr SparseMatrix::gmres(const VectorPtr& x0, const VectorPtr& b, std::size_t maxCycles, double tolerance,
                              std::size_t restart, SumOrder order, GmresReport* report) const {
  if (order == SumOrder::split) {
    return gmresWith<SplitSums>(*matrix, x0, b, maxCycles, tolerance, restart, report);
  }
  return gmresWith<LibrarySums>(*matrix, x0, b, maxCycles, tolerance, restart, report);
}

}  // namespace Tarvik
