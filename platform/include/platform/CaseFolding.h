/*
 * Folds and compares text one byte at a time through the C library, so a folded text keeps its
 * length.
 */
#pragma once

#include <cctype>
#include <string>
#include <string_view>

namespace platform {

// ASCII case folding, byte by byte, whatever the locale's character classes.
inline std::string lowerCase(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) {
    // Without the cast to unsigned char, a byte above 0x7F could reach tolower as a negative
    // value, which is undefined.
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return folded;
}

inline std::string upperCase(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return folded;
}

inline bool equalIgnoringCase(std::string_view a, std::string_view b) {
  // Folding never changes a length, so unequal sizes settle the answer, and the loop can index
  // both texts by k.
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t k = 0; k < a.size(); ++k) {
    if (std::toupper(static_cast<unsigned char>(a[k])) != std::toupper(static_cast<unsigned char>(b[k]))) {
      return false;
    }
  }
  return true;
}

}  // namespace platform
