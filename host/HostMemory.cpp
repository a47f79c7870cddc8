/*
 * Allocates counted strings with malloc and keeps the address of each live block in a set that
 * release consults before freeing. One mutex guards the set across threads.
 */
#include "HostMemory.h"
#include "pontix/countedString.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_set>

namespace xlhost::memory {

namespace {

std::mutex& lock() {
  static std::mutex m;
  return m;
}

std::unordered_set<void*>& blocks() {
  static std::unordered_set<void*> live;
  return live;
}

}  // namespace

char* newCountedString(std::string_view text) {
  auto* block = static_cast<char*>(std::malloc(pontix::v0_1_0::countedSize(text)));
  if (block == nullptr) throw std::bad_alloc();
  pontix::v0_1_0::writeCounted(block, text);
  std::lock_guard guard(lock());
  blocks().insert(block);
  return block;
}

bool release(void* block) {
  if (block == nullptr) return false;
  {
    std::lock_guard guard(lock());
    // Erasing doubles as the check: an address not in the set, or one already released, never
    // reaches free.
    if (blocks().erase(block) == 0) return false;
  }
  std::free(block);
  return true;
}

std::size_t inUse() {
  std::lock_guard guard(lock());
  return blocks().size();
}

std::size_t releaseAll() {
  std::lock_guard guard(lock());
  const std::size_t count = blocks().size();
  // The set holds freed addresses until clear; the lock keeps release from seeing them.
  for (void* block : blocks()) std::free(block);
  blocks().clear();
  return count;
}

}  // namespace xlhost::memory
