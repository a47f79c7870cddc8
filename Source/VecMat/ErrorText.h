#pragma once

#include <string>

namespace Tarvik {

// Appends one newline, writes the text to the debugger output and returns it.
std::string echoToDebugger(const std::string& text);

// Throws std::runtime_error with "Err: <message> @ <file base name> : Line <line>\n",
// after echoing that text to the debugger output.
[[noreturn]] void throwError(const std::string& message, const char* file, int line);

// The part of a source path after its last backslash, else after its last slash.
std::string baseName(const std::string& path);

}  // namespace Tarvik

// Raises the numerical core's error, naming the place where it is written.
#define raiseError(message) ::Tarvik::throwError((message), __FILE__, __LINE__)
