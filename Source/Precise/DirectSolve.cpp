#include "Precise/DirectSolve.h"

#include <Eigen/OrderingMethods>
#include <Eigen/SparseLU>

#include "VecMat/ErrorText.h"

namespace Tarvik {

namespace {

using CscMatrix = Eigen::SparseMatrix<double, Eigen::ColMajor, int>;

template <class Ordering>
class SparseLuSolve final : public DirectSolve {
 public:
  explicit SparseLuSolve(const CsrMatrix& matrix) {
    const CscMatrix columns = matrix;
    lu.analyzePattern(columns);
    lu.factorize(columns);
    if (lu.info() != Eigen::Success) {
      raiseError("the pricing matrix is singular");
    }
  }
  void solve(const Eigen::VectorXd& rhs, Eigen::VectorXd& x) const override { x = lu.solve(rhs); }

 private:
  // Eigen's solve is logically const but not declared so.
  mutable Eigen::SparseLU<CscMatrix, Ordering> lu;
};

}  // namespace

std::unique_ptr<DirectSolve> makeDirectSolve(const CsrMatrix& matrix, DirectSolver kind, std::size_t varianceNodes) {
  if (kind == DirectSolver::bySize) {
    kind = varianceNodes <= bandedVarianceNodes ? DirectSolver::banded : DirectSolver::sparseLuColamd;
  }
  switch (kind) {
    case DirectSolver::sparseLuNatural:
      return std::make_unique<SparseLuSolve<Eigen::NaturalOrdering<int>>>(matrix);
    case DirectSolver::banded:
      return makeBandedSolve(matrix);
    case DirectSolver::sparseLuColamd:
    case DirectSolver::bySize:
    default:
      return std::make_unique<SparseLuSolve<Eigen::COLAMDOrdering<int>>>(matrix);
  }
}

}  // namespace Tarvik
