// A callback library that lacks one of the two callbacks: with OFFER_EXCEL4 it
// has only Excel4, with OFFER_EXCEL4V only Excel4v.
#include "pontix/hostInterface.h"

using pontix::v0_1_0::XLOPER;

#ifdef OFFER_EXCEL4
extern "C" int Excel4(int, XLOPER*, int, ...) { return 0; }
#endif

#ifdef OFFER_EXCEL4V
extern "C" int Excel4v(int, XLOPER*, int, XLOPER**) { return 0; }
#endif
