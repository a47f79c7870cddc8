#include "products/Touch.h"

namespace Tarvik {

std::int32_t Touch::kind() const { return static_cast<std::int32_t>(ProductKind::touch); }

// At maturity inside the corridor no barrier was touched.
double Touch::payoff(double /*spot*/) const { return 0.0; }

}  // namespace Tarvik
