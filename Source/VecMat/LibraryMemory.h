#pragma once

#include <cstddef>
#include <cstdlib>
#include <limits>
#include <new>

namespace Tarvik {

// The numerical library's default error handler ends the process when one of
// its own allocations fails. Before a large one, the same amount is asked of
// the C allocator and given back: when that fails, the caller gets
// std::bad_alloc instead.
inline void requireLibraryMemory(std::size_t count, std::size_t bytesEach) {
  if (bytesEach != 0 && count > std::numeric_limits<std::size_t>::max() / bytesEach) {
    throw std::bad_alloc();
  }
  // Volatile, so that the compiler keeps the allocation it could otherwise elide.
  void* volatile probe = std::malloc(count * bytesEach);
  if (probe == nullptr) {
    throw std::bad_alloc();
  }
  std::free(probe);
}

}  // namespace Tarvik
