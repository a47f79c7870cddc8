#pragma once

#include <cstdint>

#include "products/DoubleBarrier.h"

namespace Tarvik {

// Pays 1 at maturity if the spot stayed inside the corridor, nothing on touching
// a barrier (rebate 0). Strike and put flag are carried but have no effect.
class DoubleNoTouch final : public DoubleBarrier {
 public:
  DoubleNoTouch(double maturity_, double strike_, std::int32_t isPut_, double lowerBarrier_, double upperBarrier_)
      : DoubleBarrier(maturity_, strike_, isPut_, lowerBarrier_, upperBarrier_, 0.0) {}

  std::int32_t kind() const override;
  double payoff(double spot) const override;
};

}  // namespace Tarvik
