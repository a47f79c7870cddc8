#pragma once
// Memory the host hands to the add-in inside callback results. Every block is
// remembered so that xlFree releases only what the host handed out, and only once.

#include <cstddef>
#include <string_view>

namespace xlhost::memory {

// A counted string: byte 0 holds min(length, 255), then that many characters.
char* newCountedString(std::string_view text);
// Releases a block handed out here; false when the pointer is not one of them.
bool release(void* block);
std::size_t inUse();
std::size_t releaseAll();

}  // namespace xlhost::memory
