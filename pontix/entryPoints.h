#pragma once
// The entry points the host calls: the only kit symbols the add-in exports.
// None lets an exception reach the host.

#include "pontix/hostInterface.h"

// Registers every function of the registry; 1.
PONTIX_EXPORT int PONTIX_CALLBACK xlAutoOpen(void);
// Flashes "ExcelHost: Detaching" when the add-in is being removed; 1.
PONTIX_EXPORT int PONTIX_CALLBACK xlAutoClose(void);
// Marks the add-in as being removed; 1.
PONTIX_EXPORT int PONTIX_CALLBACK xlAutoRemove(void);
// Releases the kit-owned memory of a result the host has read.
PONTIX_EXPORT void PONTIX_CALLBACK xlAutoFree(pontix::v0_1_0::XLOPER* value);
// The add-in's name for action 1, #VALUE! otherwise.
PONTIX_EXPORT pontix::v0_1_0::XLOPER* PONTIX_CALLBACK xlAddInManagerInfo(pontix::v0_1_0::XLOPER* action);
