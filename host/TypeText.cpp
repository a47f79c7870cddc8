/*
 * Strips the trailing marks first, then takes the first remaining character as the result and the
 * others as parameters. For "BCJ!$" the result is B, the parameters are C and J, and threadSafe is
 * true.
 */
#include "TypeText.h"

#include <string>

namespace xlhost {

namespace {

bool isMark(char c) { return c == '!' || c == '$' || c == '#'; }

TypeLetter letterOf(char c, std::size_t position, std::string_view typeText) {
  switch (c) {
    case 'C':
    case 'P':
    case 'R':
    case 'J':
    case 'B':
    case 'I':
    case 'A':
      // The enumerators' values are the letters themselves, so a letter added here needs an
      // enumerator with that same character.
      return static_cast<TypeLetter>(c);
    default:
      throw std::invalid_argument("the type text \"" + std::string(typeText) + "\" has the letter '" +
                                  std::string(1, c) + "' at position " + std::to_string(position + 1) +
                                  ", which this host does not pass (it passes A, B, C, I, J, P and R)");
  }
}

}  // namespace

Signature parseTypeText(std::string_view typeText) {
  // Only marks at the end are stripped: in "B$J" the '$' reaches letterOf and throws.
  std::size_t end = typeText.size();
  while (end > 0 && isMark(typeText[end - 1])) --end;
  if (end == 0) throw std::invalid_argument("the type text \"" + std::string(typeText) + "\" has no result letter");
  Signature s;
  s.result = letterOf(typeText[0], 0, typeText);
  for (std::size_t k = 1; k < end; ++k) s.parameters.push_back(letterOf(typeText[k], k, typeText));
  s.threadSafe = typeText.substr(end).find('$') != std::string_view::npos;
  return s;
}

}  // namespace xlhost
