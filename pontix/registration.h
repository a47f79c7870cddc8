#pragma once
// Registration of the registry's functions with the host, as xlAutoOpen does it.

#include "pontix/visibility.h"

PONTIX_HIDDEN_BEGIN
namespace pontix::v0_1_0::detail {

// Shows "ExcelHost: Attaching" while it registers every registry entry with
// xlfRegister; raises when there is no binding.
void registerFunctions();

}  // namespace pontix::v0_1_0::detail
PONTIX_HIDDEN_END
