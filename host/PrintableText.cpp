/*
 * Bytes of printable ASCII are copied, a well-formed UTF-8 sequence is kept whole unless it
 * encodes a C1 control, and everything else becomes an escape. The two line-aware variants cut the
 * text at line feeds and pass the pieces through printable, so the line feeds they put back are
 * the only control characters in their results.
 */
#include "PrintableText.h"

#include "Utf8.h"

#include <cstdio>

namespace xlhost {

namespace {

void escape(std::string& out, const char* format, unsigned code) {
  char buffer[12];
  std::snprintf(buffer, sizeof buffer, format, code);
  out += buffer;
}

}  // namespace

std::string printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t k = 0; k < text.size();) {
    const auto c = static_cast<unsigned char>(text[k]);
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
      ++k;
      continue;
    }
    unsigned code = 0;
    // Length 0 also covers stray and truncated sequences, which fall to the switch one byte at a
    // time: a lone E2 82 prints as \xe2\x82.
    if (const std::size_t length = c >= 0x80 ? utf8::sequenceLength(text, k, code) : 0; length > 0) {
      if (code < 0xA0)
        escape(out, "\\u%04x", code);
      else
        out.append(text.substr(k, length));
      k += length;
      continue;
    }
    switch (c) {
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: escape(out, "\\x%02x", c);
    }
    ++k;
  }
  return out;
}

std::string printableKeepingEnd(std::string_view text) {
  if (text.empty() || text.back() != '\n') return printable(text);
  return printable(text.substr(0, text.size() - 1)) + "\n";
}

std::string printableLines(std::string_view text) {
  std::string out;
  // A text ending in a line feed leaves an empty last piece, so that line feed survives.
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find('\n', start);
    out += printable(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return out;
    out += '\n';
    start = end + 1;
  }
}

}  // namespace xlhost
