#pragma once

#include <string_view>

namespace platform {

// What follows the last back-slash; without one, what follows the last slash.
// Source paths from either system's compiler read the same way.
constexpr std::string_view baseName(std::string_view path) {
  auto cut = path.find_last_of('\\');
  if (cut == std::string_view::npos) {
    cut = path.find_last_of('/');
  }
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

}  // namespace platform
