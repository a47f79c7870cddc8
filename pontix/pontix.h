#pragma once
// The add-in kit: host binding, status-bar messages, the abort query, function
// registry and registration, entry points, worksheet-function guard and message
// formatting.
// Worksheet values are in pontix/xlOperand.h.

#include "pontix/abortQuery.h"
#include "pontix/addinInitialiser.h"
#include "pontix/diagnostics.h"
#include "pontix/entryPoints.h"
#include "pontix/excelHost.h"
#include "pontix/functionRegistry.h"
#include "pontix/hostInterface.h"
#include "pontix/worksheetGuard.h"
#include "pontix/xlOperand.h"
