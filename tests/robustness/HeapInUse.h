#pragma once
// Bytes the process holds from its allocator right now, and its resident size.

#include <unistd.h>

#include <cstddef>
#include <cstdio>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define BRANTEL_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define BRANTEL_SANITIZER_ALLOCATOR 1
#endif
#endif

#ifdef BRANTEL_SANITIZER_ALLOCATOR
// The sanitizer runtimes' own count; GCC ships no header that declares it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace robustness {

// The sanitizers replace the C allocator and count for themselves.
inline std::size_t heapInUse() {
#ifdef BRANTEL_SANITIZER_ALLOCATOR
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
#endif
}

// Whether the resident size says anything: a sanitizer's quarantine holds freed
// memory back, so it grows without a leak.
inline constexpr bool residentSizeIsMeaningful =
#ifdef BRANTEL_SANITIZER_ALLOCATOR
    false;
#else
    true;
#endif

inline std::size_t residentBytes() {
  std::size_t pages = 0;
  std::size_t resident = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%zu %zu", &pages, &resident) != 2) {
      resident = 0;
    }
    std::fclose(statm);
  }
  return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

}  // namespace robustness
