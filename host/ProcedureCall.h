#pragma once
// Calls a registered procedure with the signature its type text describes,
// through the foreign-function library.

#include "ArgumentConversion.h"
#include "HostValue.h"
#include "TypeText.h"

#include <memory>
#include <vector>

namespace xlhost {

struct ProcedureResult {
  Value value;
  XLOPER* record = nullptr;  // the record a P or R procedure returned, for releasing it
};

ProcedureResult callProcedure(void* address, const Signature& signature,
                              std::vector<std::unique_ptr<ArgumentSlot>>& arguments);

}  // namespace xlhost
