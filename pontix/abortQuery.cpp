// The abort query: one xlAbort call with a result record of its own.
#include "pontix/abortQuery.h"

#include "pontix/excelHost.h"
#include "pontix/hostInterface.h"

namespace pontix::v0_1_0 {

bool abortRequested() noexcept {
  if (!detail::ExcelHost::isBound()) {
    return false;
  }
  // A plain record, not an xlOper4: a logical owns no memory, so there is
  // nothing to hand back with xlFree.
  XLOPER answer{};
  answer.xltype = xltypeMissing;
  try {
    if (detail::ExcelHost::excel4()(xlAbort, &answer, 0) != xlretSuccess) {
      return false;
    }
  } catch (...) {
    // A host that raises through the callback: carry on as if not asked.
    return false;
  }
  return answer.xltype == xltypeBool && answer.val.xbool != 0;
}

}  // namespace pontix::v0_1_0
