#pragma once
// The letters of a registered type text: the result's letter, then one per argument.

#include <stdexcept>
#include <string_view>
#include <vector>

namespace xlhost {

enum class TypeLetter : char {
  text = 'C',       // null-terminated byte string
  value = 'P',      // pointer to a value record
  reference = 'R',  // as P here: a formula holds no references
  int32 = 'J',
  real = 'B',
  int16 = 'I',
  logical = 'A',    // 16-bit 0 or 1
};

struct Signature {
  TypeLetter result = TypeLetter::value;
  std::vector<TypeLetter> parameters;
  bool threadSafe = false;  // marked '$': may be called on several threads at once
};

// Throws std::invalid_argument naming the letter this host cannot pass. The marks
// '!', '$' and '#' after the letters (volatile, thread-safe, macro rights) are
// accepted; only '$' has an effect here (xlhost --threads).
Signature parseTypeText(std::string_view typeText);

}  // namespace xlhost
