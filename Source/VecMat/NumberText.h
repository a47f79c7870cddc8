#pragma once

#include <cstdio>
#include <string>

namespace Tarvik {

// A number as the request's messages show it: ten significant digits.
inline std::string numberText(double x) {
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", x);
  return text;
}

}  // namespace Tarvik
