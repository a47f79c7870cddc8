#pragma once
// Well-formed UTF-8 as the text formats read it; other bytes are read one at a time.

#include <cstddef>
#include <string_view>

namespace xlhost::utf8 {

// Length of the well-formed UTF-8 sequence of two or more bytes at text[at], or 0
// (for an ASCII byte too); code receives the character it encodes.
std::size_t sequenceLength(std::string_view text, std::size_t at, unsigned& code);

}  // namespace xlhost::utf8
