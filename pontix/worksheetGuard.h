#pragma once
// The guard around the body of every worksheet function: whatever the body
// lets escape becomes the cell's value, and the function still returns the
// thread's result slot.

#include <exception>

#include "pontix/diagnostics.h"
#include "pontix/visibility.h"
#include "pontix/xlOperand.h"

PONTIX_HIDDEN_BEGIN
namespace pontix::v0_1_0 {

// body() gives the result slot. Escaping it: xlException → #VALUE!, any other
// std::exception → its text, xlError → its error value, anything else → #VALUE!.
template <class Body>
xlOper4* guardWorksheetFunction(Body&& body) noexcept {
  try {
    return body();
  } catch (const xlException&) {
    return resultSlot();
  } catch (const std::exception& failure) {
    try {
      return returnText(failure.what());
    } catch (...) {
      return resultSlot();
    }
  } catch (const xlError& error) {
    return returnError(error.code);
  } catch (...) {
    return resultSlot();
  }
}

}  // namespace pontix::v0_1_0
PONTIX_HIDDEN_END
