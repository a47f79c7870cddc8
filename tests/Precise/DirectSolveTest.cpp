// The three direct solvers agree with a dense LU, pivoting where the diagonal
// alone would fail, and refuse a singular matrix.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <stdexcept>
#include <vector>

#include "Precise/DirectSolve.h"

namespace Tarvik {
namespace {

// A band matrix of half-width 3 with zeros on part of the diagonal.
CsrMatrix bandMatrix(int n) {
  std::vector<Eigen::Triplet<double, int>> entries;
  for (int r = 0; r < n; ++r) {
    for (int c = std::max(0, r - 3); c <= std::min(n - 1, r + 3); ++c) {
      // Diagonal entries are zero in rows 0, 3, 6 and so on, so elimination without row exchanges
      // would already divide by zero at the first pivot. Off the diagonal the values are
      // unsymmetric: entry (0, 1) is 1/3 - 0.3.
      const double value = r == c ? (r % 3 == 0 ? 0.0 : 4.0) : 1.0 / (1.0 + r + 2 * c) - (c - r) * 0.3;
      entries.emplace_back(r, c, value);
    }
  }
  CsrMatrix m(n, n);
  m.setFromTriplets(entries.begin(), entries.end());
  return m;
}

TEST(PreciseDirectSolve, AgreesWithDenseLu) {
  const int n = 40;
  const CsrMatrix m = bandMatrix(n);
  Eigen::VectorXd rhs(n);
  for (int i = 0; i < n; ++i) {
    // The terms alternate around 1: 1.0, 0.9, 1.2, 0.7 and so on.
    rhs[i] = 1.0 + 0.1 * i * (i % 2 == 0 ? 1 : -1);
  }
  const Eigen::MatrixXd dense = Eigen::MatrixXd(m);
  const Eigen::VectorXd expected = dense.partialPivLu().solve(rhs);
  for (const DirectSolver kind : {DirectSolver::sparseLuColamd, DirectSolver::sparseLuNatural, DirectSolver::banded,
                                  DirectSolver::bySize}) {
    Eigen::VectorXd x;
    makeDirectSolve(m, kind, 5)->solve(rhs, x);
    // The largest deviation is measured relative to the largest entry of the dense solution.
    EXPECT_LT((x - expected).cwiseAbs().maxCoeff(), 1e-11 * expected.cwiseAbs().maxCoeff())
        << static_cast<int>(kind);
  }
}

TEST(PreciseDirectSolve, SingularMatrixIsRefused) {
  CsrMatrix m = bandMatrix(12);
  // Row 5 equal to row 4.
  std::vector<Eigen::Triplet<double, int>> entries;
  for (int r = 0; r < 12; ++r) {
    // Row 4 fills columns 1 to 7, so its copy in row 5 starts four places left of the diagonal,
    // one more than the band of bandMatrix.
    const int source = r == 5 ? 4 : r;
    for (CsrMatrix::InnerIterator it(m, source); it; ++it) {
      entries.emplace_back(r, static_cast<int>(it.col()), it.value());
    }
  }
  CsrMatrix singular(12, 12);
  singular.setFromTriplets(entries.begin(), entries.end());
  for (const DirectSolver kind : {DirectSolver::sparseLuColamd, DirectSolver::banded}) {
    try {
      makeDirectSolve(singular, kind, 5);
      // Reached when nothing was thrown. solve is not called here, so the refusal has to come
      // while the solver is being made.
      ADD_FAILURE() << "no refusal by solver " << static_cast<int>(kind);
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("the pricing matrix is singular"), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace Tarvik
