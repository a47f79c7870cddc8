// Stand-ins for the console calls. A process reaches for a console here only
// when its standard error already is a terminal, so there is nothing to make.
#include "platform/WindowsApi.h"

#include <unistd.h>

extern "C" BOOL AllocConsole(void) { return 1; }

extern "C" HANDLE GetStdHandle(DWORD stream) {
  if (stream == STD_ERROR_HANDLE) {
    return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(STDERR_FILENO));
  }
  return INVALID_HANDLE_VALUE;
}
