#pragma once

#include <cstdint>

#include "products/EuropeanVanilla.h"

namespace Tarvik {

// Double knock-out call or put paying `rebate` when the spot reaches either
// barrier. The knock-out lives in the domain (log-spot from ln L to ln U) and in
// the boundary operations: both log-spot edges hold the rebate, no flux load.
class DoubleBarrier : public EuropeanVanilla {
 public:
  DoubleBarrier(double maturity_, double strike_, std::int32_t isPut_, double lowerBarrier_, double upperBarrier_,
                double rebate_)
      : EuropeanVanilla(maturity_, strike_, isPut_, lowerBarrier_, upperBarrier_), rebate(rebate_) {}

  std::int32_t kind() const override;
  double payoff(double spot) const override;
  VectorPtr boundaryLoad(const Mesh& mesh, const HestonParams& params, double t) const override;
  void setDirichletRows(SparseMatrix& A, const Mesh& mesh) const override;
  void setDirichletValues(VectorPtr& rhs, const Mesh& mesh, const HestonParams& params,
                          double t) const override;

  double rebate;
};

}  // namespace Tarvik
