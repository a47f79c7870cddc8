#pragma once

#include <cstdint>

#include "products/Product.h"

namespace Tarvik {

// European call or put. The log-spot edge on the far out-of-the-money side holds
// the Black-Scholes value with the node's variance (floored at 1e-5); the other
// log-spot edge and the highest-variance edge carry the Black-Scholes fluxes.
class EuropeanVanilla : public Product {
 public:
  EuropeanVanilla(double maturity_, double strike_, std::int32_t isPut_)
      : EuropeanVanilla(maturity_, strike_, isPut_, 0.0, 0.0) {}

  std::int32_t kind() const override;
  double payoff(double spot) const override;
  VectorPtr boundaryLoad(const Mesh& mesh, const HestonParams& params, double t) const override;
  void setDirichletRows(SparseMatrix& A, const Mesh& mesh) const override;
  void setDirichletValues(VectorPtr& rhs, const Mesh& mesh, const HestonParams& params,
                          double t) const override;

 protected:
  EuropeanVanilla(double maturity_, double strike_, std::int32_t isPut_, double lowerBarrier_,
                  double upperBarrier_)
      : Product(maturity_, strike_, upperBarrier_, lowerBarrier_, isPut_) {}

  // +1 for a call, -1 for a put.
  double sign() const { return isPut != 0 ? -1.0 : 1.0; }
};

}  // namespace Tarvik
