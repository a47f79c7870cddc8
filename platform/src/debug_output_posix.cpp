// Stand-ins for the debugger calls.
#include "platform/WindowsApi.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" BOOL IsDebuggerPresent(void) {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) {
    return 0;
  }
  char line[256];
  BOOL traced = 0;
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::strncmp(line, "TracerPid:", 10) == 0) {
      // The label is 10 characters long and strtol skips the tab after it: "TracerPid:\t0" gives
      // 0, not traced.
      traced = std::strtol(line + 10, nullptr, 10) != 0 ? 1 : 0;
      break;
    }
  }
  std::fclose(status);
  return traced;
}

extern "C" void OutputDebugStringA(const char* text) {
  // Asks anew for each text, so a debugger attached or detached midway is noticed.
  if (text != nullptr && IsDebuggerPresent()) {
    std::fputs(text, stderr);
  }
}
