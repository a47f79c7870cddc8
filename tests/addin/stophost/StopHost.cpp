/*
 * Answers the add-in's abort queries from two atomics, so a test can change the answer while
 * pricing threads ask; Excel4 checks its arguments before counting, so refused calls leave the
 * tally unchanged.
 */
#include "StopHost.h"

#include <atomic>

#include "pontix/hostInterface.h"

namespace px = pontix::v0_1_0;

namespace {
std::atomic<bool> stopAnswer = false;
std::atomic<long> queryCount = 0;
}  // namespace

namespace stophost {

void answerStop(bool stop) { stopAnswer = stop; }

long queries() { return queryCount; }

}  // namespace stophost

extern "C" int Excel4(int function, px::XLOPER* result, int count, ...) {
  if (function != px::xlAbort || count != 0 || result == nullptr) {
    return 2;
  }
  ++queryCount;
  result->xltype = px::xltypeBool;
  result->val.xbool = stopAnswer ? 1 : 0;
  return px::xlretSuccess;
}

extern "C" int Excel4v(int, px::XLOPER*, int, px::XLOPER**) { return 2; }
