// The add-in's life cycle: its initialiser while the library loads, and the
// entry points through which the host opens, closes, removes it, frees its
// results and asks its name.
#include "pontix/addinInitialiser.h"
#include "pontix/entryPoints.h"
#include "pontix/excelHost.h"
#include "pontix/functionRegistry.h"
#include "pontix/registration.h"
#include "pontix/xlOperand.h"

namespace pontix::v0_1_0 {

namespace {
bool initialised = false;
// Set by xlAutoRemove, never cleared.
bool removing = false;
}  // namespace

void initialiseAddin() noexcept {
  if (initialised) {
    return;
  }
  initialised = true;
  try {
    FunctionRegistry::instance();
    detail::ExcelHost::nameAddin(addinName);
    detail::ExcelHost::instance();
  } catch (...) {
    // Without a host library there is nothing to bind to yet; the entry
    // points try again and swallow the same failure.
  }
}

}  // namespace pontix::v0_1_0

using namespace pontix::v0_1_0;

PONTIX_EXPORT int PONTIX_CALLBACK xlAutoOpen(void) {
  try {
    detail::registerFunctions();
  } catch (...) {
  }
  return 1;
}

PONTIX_EXPORT int PONTIX_CALLBACK xlAutoClose(void) {
  try {
    if (removing) {
      const StatusMessage detaching("ExcelHost: Detaching");
    }
  } catch (...) {
  }
  return 1;
}

PONTIX_EXPORT int PONTIX_CALLBACK xlAutoRemove(void) {
  removing = true;
  return 1;
}

PONTIX_EXPORT void PONTIX_CALLBACK xlAutoFree(XLOPER* value) {
  if (value == nullptr) {
    return;
  }
  try {
    static_cast<xlOper4*>(value)->reset();
  } catch (...) {
    // Host-owned memory: the host frees it.
  }
}

PONTIX_EXPORT XLOPER* PONTIX_CALLBACK xlAddInManagerInfo(XLOPER* action) {
  xlOper4* slot = resultSlot();
  try {
    if (action != nullptr) {
      const auto& value = *static_cast<const xlOper4*>(action);
      const int number = value.xltype == xltypeInt ? value.val.w : value.castValue<int>();
      if (number == 1) {
        slot = returnText(detail::ExcelHost::instance().name);
      }
    }
  } catch (...) {
  }
  return slot;
}
