// The kit's debug-output sink: the debugger when one is attached, otherwise
// standard error, given a console the first time it is needed.
#include <cstdio>
#include <iostream>

#include "platform/WindowsApi.h"
#include "pontix/diagnostics.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

namespace pontix::v0_1_0 {

namespace {

// Set once, never cleared; no lock, as nothing writes to the sink concurrently.
bool consoleMade = false;

bool standardErrorIsTerminal() {
#ifdef _WIN32
  return _isatty(_fileno(stderr)) != 0;
#else
  return isatty(fileno(stderr)) != 0;
#endif
}

// Puts the console's standard-error stream in place of the process's.
void attachConsole() {
  AllocConsole();
  HANDLE console = GetStdHandle(STD_ERROR_HANDLE);
  if (console != nullptr && console != INVALID_HANDLE_VALUE) {
#ifdef _WIN32
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(console), _O_TEXT);
    std::FILE* stream = descriptor >= 0 ? _fdopen(descriptor, "wt") : nullptr;
    if (stream != nullptr) {
      _dup2(_fileno(stream), _fileno(stderr));
    }
#else
    const int descriptor = static_cast<int>(reinterpret_cast<std::intptr_t>(console));
    if (descriptor != fileno(stderr)) {
      dup2(descriptor, fileno(stderr));
    }
#endif
  }
  std::setvbuf(stderr, nullptr, _IONBF, 0);
  std::ios::sync_with_stdio(true);
}

}  // namespace

void debugOutput(const char* text) {
  if (text == nullptr) {
    return;
  }
  if (IsDebuggerPresent()) {
    OutputDebugStringA(text);
    return;
  }
  if (standardErrorIsTerminal() && !consoleMade) {
    consoleMade = true;
    attachConsole();
  }
  std::fprintf(stderr, "%s", text);
}

}  // namespace pontix::v0_1_0
