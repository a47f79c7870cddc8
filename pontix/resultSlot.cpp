// The per-thread result slot through which values go back to the host.
#include "pontix/xlOperand.h"

namespace pontix::v0_1_0 {

namespace {
thread_local xlOper4 slot;
}  // namespace

// Overwritten without releasing: a kit-owned result was released through
// xlAutoFree once the host had read it; any other result owns nothing.
xlOper4* resultSlot() noexcept {
  slot.xltype = xltypeErr;
  slot.val.err = xlerrValue;
  return &slot;
}

xlOper4* returnText(const std::string& text) {
  xlOper4* result = resultSlot();
  *result = xlOper4(text);
  return result;
}

xlOper4* returnError(int code) noexcept {
  xlOper4* result = resultSlot();
  result->val.err = static_cast<std::uint16_t>(code);
  return result;
}

xlOper4* returnValue(const xlOper4& value) {
  xlOper4* result = resultSlot();
  *result = value;
  return result;
}

}  // namespace pontix::v0_1_0
