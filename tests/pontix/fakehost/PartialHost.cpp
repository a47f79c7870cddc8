// A callback library that lacks one of the two callbacks: with OFFER_EXCEL4 it
// has only Excel4, with OFFER_EXCEL4V only Excel4v.
#include "pontix/hostInterface.h"

using pontix::v0_1_0::XLOPER;

#ifdef OFFER_EXCEL4
// Says the user asked to stop: a kit that used it without a binding would see so.
extern "C" int Excel4(int function, XLOPER* result, int, ...) {
  if (function == pontix::v0_1_0::xlAbort && result != nullptr) {
    result->xltype = pontix::v0_1_0::xltypeBool;
    result->val.xbool = 1;
  }
  return 0;
}
#endif

#ifdef OFFER_EXCEL4V
extern "C" int Excel4v(int, XLOPER*, int, XLOPER**) { return 0; }
#endif
