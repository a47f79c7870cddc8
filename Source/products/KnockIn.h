#pragma once

#include <cstdint>

#include "products/DoubleBarrier.h"

namespace Tarvik {

// A call or put that comes alive when the spot touches a barrier (one or two);
// `rebate` is paid at maturity when no barrier was touched. Priced by parity
// with the vanilla and the knock-out, so its boundary operations are the
// knock-out's and never used by the reference scheme.
class KnockIn final : public DoubleBarrier {
 public:
  KnockIn(double maturity_, double strike_, std::int32_t isPut_, double lowerBarrier_, double upperBarrier_,
          double rebate_)
      : DoubleBarrier(maturity_, strike_, isPut_, lowerBarrier_, upperBarrier_, rebate_) {}

  std::int32_t kind() const override;
};

}  // namespace Tarvik
