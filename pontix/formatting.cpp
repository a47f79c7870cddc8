// Message texts of the kit: printf-style formatting and the raise format.
#include <cstdio>
#include <string>
#include <string_view>

#include "pontix/diagnostics.h"
#include "platform/PathText.h"

namespace pontix::v0_1_0 {

namespace {

// Both variadic functions pass their argument lists to formatTextV, which retries in a buffer
// enlarged by this step until the text fits; formatMessage puts the source position in front.
constexpr std::size_t growth = 2048;

}  // namespace

std::string formatTextV(const char* format, std::va_list values) {
  std::string text(growth, '\0');
  for (;;) {
    // vsnprintf uses up the list it is given, so each round takes a copy and leaves values intact
    // for the next.
    std::va_list pass;
    va_copy(pass, values);
    const int needed = std::vsnprintf(text.data(), text.size(), format, pass);
    va_end(pass);
    if (needed < 0) {
      // Growing would not help: the same format fails again.
      throw xlException(formatMessage(__FILE__, __LINE__, "pontix::v0_1_0::formatText", "%s",
                                      "The format cannot be encoded"));
    }
    // needed excludes the terminating zero, so equality is still too small: 2048 characters need a
    // second round, at 4096 bytes.
    if (static_cast<std::size_t>(needed) < text.size()) {
      text.resize(static_cast<std::size_t>(needed));
      return text;
    }
    text.resize(text.size() + growth, '\0');
  }
}

std::string formatText(const char* format, ...) {
  std::va_list values;
  va_start(values, format);
  try {
    std::string text = formatTextV(format, values);
    va_end(values);
    return text;
  } catch (...) {
    // The function that called va_start must also call va_end, even when formatting throws.
    va_end(values);
    throw;
  }
}

std::string formatMessage(const char* file, int line, const char* function, const char* format, ...) {
  const std::string name(platform::baseName(file == nullptr ? "" : file));
  // Formatted apart from the caller's format, so a percent sign in a name stays plain text.
  std::string message = formatText("%s(%d) [%s]: ", name.c_str(), line, function);
  std::va_list values;
  va_start(values, format);
  try {
    message += formatTextV(format, values);
    va_end(values);
  } catch (...) {
    va_end(values);
    throw;
  }
  message += '\n';
  return message;
}

}  // namespace pontix::v0_1_0
