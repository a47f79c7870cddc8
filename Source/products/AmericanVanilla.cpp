#include "products/AmericanVanilla.h"

namespace Tarvik {

std::int32_t AmericanVanilla::kind() const { return static_cast<std::int32_t>(ProductKind::american); }

}  // namespace Tarvik
