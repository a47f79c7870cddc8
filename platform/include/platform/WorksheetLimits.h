#pragma once

#include <cstddef>

namespace platform {

// The host's value records count an array's rows and columns in 16 bits and a
// text's characters in one byte.
inline constexpr std::size_t maxArraySide = 65535;
inline constexpr std::size_t maxTextLength = 255;

}  // namespace platform
