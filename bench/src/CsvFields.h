#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace bench {

// The fields of one line of a CSV file: a quoted field may hold commas and
// doubled quotes; a carriage return outside quotes (a CRLF file) is dropped.
inline std::vector<std::string> csvFields(const std::string& line) {
  std::vector<std::string> out(1);
  bool inQuotes = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char ch = line[i];
    if (inQuotes) {
      if (ch == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        out.back() += '"';
        ++i;
      } else if (ch == '"') {
        inQuotes = false;
      } else {
        out.back() += ch;
      }
    } else if (ch == '"') {
      inQuotes = true;
    } else if (ch == ',') {
      out.emplace_back();
    } else if (ch != '\r') {
      out.back() += ch;
    }
  }
  return out;
}

}  // namespace bench
