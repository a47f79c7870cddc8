#include "products/KnockIn.h"

namespace Tarvik {

std::int32_t KnockIn::kind() const { return static_cast<std::int32_t>(ProductKind::knockIn); }

}  // namespace Tarvik
