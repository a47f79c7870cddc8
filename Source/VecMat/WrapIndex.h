#pragma once

#include <cstddef>

namespace Tarvik {

// Signed index rule of vectors and views: negative indices count from the end
// (modulo the size), indices at or past the end give the size itself.
inline int wrapIndex(int i, std::size_t size) {
  const int n = static_cast<int>(size);
  if (i >= n) {
    return n;
  }
  int r = i % n;
  if (r < 0) {
    r += n;
  }
  return r;
}

}  // namespace Tarvik
