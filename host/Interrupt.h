#pragma once
// Ctrl-C while xlhost runs: the first one asks the add-in to stop (xlAbort answers
// TRUE from then on) and the run goes on; the second one ends xlhost as an
// interrupt ends any program.

namespace xlhost {

void catchInterrupts();

}  // namespace xlhost
