#pragma once

#include <cstdint>

#include "products/EuropeanVanilla.h"

namespace Tarvik {

// A call or put that may be exercised at any time up to maturity for its
// payoff. The European's payoff and edges; the early exercise is the
// finite-element march's (Precise/EarlyExercise.h).
class AmericanVanilla final : public EuropeanVanilla {
 public:
  AmericanVanilla(double maturity_, double strike_, std::int32_t isPut_) : EuropeanVanilla(maturity_, strike_, isPut_) {}

  std::int32_t kind() const override;
};

}  // namespace Tarvik
