#pragma once

#include <exception>
#include <new>

#include "pontix/pontix.h"
#include "request/FailureText.h"

namespace brantel {

// The last stop of every worksheet function added beside X_Brantel: whatever
// the body throws ends as a text in the cell, in the user's words (the place
// in the sources left out: request/FailureText.h). outOfMemory, when given,
// says in the function's own words what to do when the body runs out of memory.
template <class Body>
pontix::v0_1_0::xlOper4* answerInCell(const char* outOfMemory, Body&& body) noexcept {
  return pontix::v0_1_0::guardWorksheetFunction([&]() -> pontix::v0_1_0::xlOper4* {
    try {
      return body();
    } catch (const std::bad_alloc& failure) {
      return pontix::v0_1_0::returnText(outOfMemory != nullptr ? outOfMemory : failure.what());
    } catch (const std::exception& failure) {
      return pontix::v0_1_0::returnText(Tarvik::failureText(failure.what()));
    } catch (...) {
      return pontix::v0_1_0::returnText("unknown error ...");
    }
  });
}

}  // namespace brantel
