#include "request/FailureText.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace Tarvik {

namespace {

bool allDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// "<file> : Line <digits>", the file a base name without blanks.
bool isPlace(std::string_view text) {
  constexpr std::string_view line = " : Line ";
  const std::size_t at = text.find(line);
  if (at == 0 || at == std::string_view::npos) {
    return false;
  }
  const std::string_view file = text.substr(0, at);
  return file.find(' ') == std::string_view::npos && allDigits(text.substr(at + line.size()));
}

// The length of a kit's "<file>(<digits>) [<function>]: " at the start, or 0.
std::size_t kitPlaceLength(std::string_view text) {
  const std::size_t open = text.find('(');
  if (open == 0 || open == std::string_view::npos || text.substr(0, open).find(' ') != std::string_view::npos) {
    return 0;
  }
  const std::size_t close = text.find(") [", open);
  if (close == std::string_view::npos || !allDigits(text.substr(open + 1, close - open - 1))) {
    return 0;
  }
  const std::size_t end = text.find("]: ", close);
  return end == std::string_view::npos ? 0 : end + 3;
}

}  // namespace

std::string failureText(const char* what) {
  std::string_view text = what != nullptr ? what : "";
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  constexpr std::string_view at = " @ ";
  const std::size_t place = text.rfind(at);
  if (text.starts_with("Err: ") && place != std::string_view::npos && isPlace(text.substr(place + at.size()))) {
    return std::string(text.substr(0, place));
  }
  return std::string(text.substr(kitPlaceLength(text)));
}

}  // namespace Tarvik
