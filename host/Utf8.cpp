/*
 * Reads the length from the lead byte, gathers six bits from each continuation byte, and sets code
 * only on success.
 */
#include "Utf8.h"

namespace xlhost::utf8 {

std::size_t sequenceLength(std::string_view text, std::size_t at, unsigned& code) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 0;
  unsigned minimum = 0;
  unsigned c = 0;
  // C0 and C1 could only begin overlong forms, and leads above F4 would pass 0x10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) length = 2, c = lead & 0x1F, minimum = 0x80;
  else if (lead >= 0xE0 && lead <= 0xEF) length = 3, c = lead & 0x0F, minimum = 0x800;
  else if (lead >= 0xF0 && lead <= 0xF4) length = 4, c = lead & 0x07, minimum = 0x10000;
  else return 0;
  if (at + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[at + k]);
    if ((next & 0xC0) != 0x80) return 0;
    c = (c << 6) | (next & 0x3F);
  }
  // Rejects overlong forms, such as E0 80 80 (0, under the minimum 0x800), and surrogates.
  if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  code = c;
  return length;
}

}  // namespace xlhost::utf8
