#pragma once

#include <cstdint>

#include "products/DoubleBarrier.h"

namespace Tarvik {

// Pays 1 at maturity if a barrier (one or two) was touched before. Priced by
// parity with the no-touch; strike and put flag are carried but have no effect.
class Touch final : public DoubleBarrier {
 public:
  Touch(double maturity_, double strike_, double lowerBarrier_, double upperBarrier_)
      : DoubleBarrier(maturity_, strike_, 0, lowerBarrier_, upperBarrier_, 0.0) {}

  std::int32_t kind() const override;
  double payoff(double spot) const override;
};

}  // namespace Tarvik
