#pragma once
// The kit's exception types, its message format and its debug-output sink.

#include <cstdarg>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "pontix/visibility.h"

PONTIX_HIDDEN_BEGIN
namespace pontix::v0_1_0 {

// Every refusal of the kit; the text says where it was raised.
class xlException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A host error code raised by value: a worksheet function's way to answer
// with a chosen error value.
struct xlError {
  std::int32_t code;
};

// printf-style formatting into a new text. An encoding error of the format
// raises xlException; a failed allocation raises std::bad_alloc.
std::string formatText(const char* format, ...) PONTIX_PRINTF(1, 2);
std::string formatTextV(const char* format, std::va_list values);

// "<base name of file>(<line>) [<function>]: <formatted text>\n".
std::string formatMessage(const char* file, int line, const char* function, const char* format, ...)
    PONTIX_PRINTF(4, 5);

// Writes a text where a developer sees it: the debugger when one is attached,
// standard error otherwise.
void debugOutput(const char* text);

}  // namespace pontix::v0_1_0
PONTIX_HIDDEN_END

// Raises xlException for the qualified function name given, at this file and line.
#define PONTIX_RAISE(function, message)                                                          \
  throw ::pontix::v0_1_0::xlException(                                                           \
      ::pontix::v0_1_0::formatMessage(__FILE__, __LINE__, function, "%s", std::string(message).c_str()))
