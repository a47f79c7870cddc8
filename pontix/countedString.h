#pragma once
// The host's counted strings: byte 0 holds the length, at most 255, and that
// many characters follow, with no terminating zero.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "platform/WorksheetLimits.h"
#include "pontix/visibility.h"

PONTIX_HIDDEN_BEGIN
namespace pontix::v0_1_0 {

// The count byte of a text of this length: longer texts count 255.
inline char countByte(std::size_t length) {
  return static_cast<char>(static_cast<unsigned char>(std::min(length, platform::maxTextLength)));
}

// Bytes of the counted string of text, cut to 255 characters.
inline std::size_t countedSize(std::string_view text) { return std::min(text.size(), platform::maxTextLength) + 1; }

// Writes text, cut to 255 characters, as a counted string into buffer, which
// holds countedSize(text) bytes.
inline void writeCounted(char* buffer, std::string_view text) {
  const std::size_t length = countedSize(text) - 1;
  buffer[0] = countByte(length);
  if (length > 0) {
    std::memcpy(buffer + 1, text.data(), length);
  }
}

}  // namespace pontix::v0_1_0
PONTIX_HIDDEN_END
