#pragma once

#include <Eigen/Core>
#include <memory>

#include "Precise/SchemeOptions.h"
#include "Precise/SystemAssembly.h"

namespace Tarvik {

// A matrix factorised once, then solved for many right-hand sides.
class DirectSolve {
 public:
  virtual ~DirectSolve() = default;
  virtual void solve(const Eigen::VectorXd& rhs, Eigen::VectorXd& x) const = 0;
};

// The most variance nodes (the matrix's half band) for which the band LU beats
// the sparse LU on this problem.
constexpr std::size_t bandedVarianceNodes = 40;

// Raises "the pricing matrix is singular" when the factorisation fails.
// varianceNodes chooses the solver when kind is bySize.
std::unique_ptr<DirectSolve> makeDirectSolve(const CsrMatrix& matrix, DirectSolver kind, std::size_t varianceNodes);

// The band LU with partial pivoting; the band is read off the matrix.
std::unique_ptr<DirectSolve> makeBandedSolve(const CsrMatrix& matrix);

}  // namespace Tarvik
