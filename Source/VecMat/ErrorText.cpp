/*
 * Reports failures as std::runtime_error, sending the finished text to the debugger before the
 * throw, so that it appears there even when a caller catches the exception.
 */
#include "VecMat/ErrorText.h"

#include <stdexcept>

#include "platform/PathText.h"
#include "platform/WindowsApi.h"

namespace Tarvik {

std::string baseName(const std::string& path) { return std::string(platform::baseName(path)); }

std::string echoToDebugger(const std::string& text) {
  std::string line = text + "\n";
  OutputDebugStringA(line.c_str());
  return line;
}

void throwError(const std::string& message, const char* file, int line) {
  const std::string text = "Err: " + message + " @ " + baseName(file) + " : Line " + std::to_string(line);
  throw std::runtime_error(echoToDebugger(text));
}

}  // namespace Tarvik
