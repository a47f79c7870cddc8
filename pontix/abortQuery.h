#pragma once
// The host's answer to whether the user has asked to stop the calculation,
// for long worksheet functions to poll between pieces of work.

#include "pontix/visibility.h"

PONTIX_HIDDEN_BEGIN
namespace pontix::v0_1_0 {

// Asks the host with xlAbort. False without a binding, when the call fails or
// when the answer is not a logical. Safe on any thread: it writes nothing of
// the kit's and never raises.
bool abortRequested() noexcept;

}  // namespace pontix::v0_1_0
PONTIX_HIDDEN_END
