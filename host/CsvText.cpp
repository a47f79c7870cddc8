/*
 * Writes a result as comma-separated lines, passing each element of an array, or the single value,
 * through one function that formats and quotes it.
 */
#include "CsvText.h"

#include <cmath>
#include <cstdio>

namespace xlhost::csv {

namespace {

std::string field(const Value& v) {
  // The longest output of %.17g, such as -1.7976931348623157e+308, has 24 characters, so 40 bytes
  // are enough.
  char buffer[40];
  switch (v.kind) {
    case ValueKind::number:
      if (std::isnan(v.number)) return "NaN";
      if (std::isinf(v.number)) return v.number > 0 ? "Infinity" : "-Infinity";
      std::snprintf(buffer, sizeof buffer, "%.17g", v.number);
      return buffer;
    case ValueKind::boolean:
      return v.boolean ? "TRUE" : "FALSE";
    case ValueKind::error:
      return errorLiteral(v.error);
    case ValueKind::text: {
      const std::string& t = v.text;
      const bool quote = t.find_first_of(",\"\r\n") != std::string::npos ||
                         (!t.empty() && (t.front() == ' ' || t.back() == ' '));
      if (!quote) return t;
      std::string out = "\"";
      for (char c : t) {
        // A quote inside a quoted field is doubled: a"b becomes "a""b".
        if (c == '"') out += '"';
        out += c;
      }
      return out + "\"";
    }
    case ValueKind::invalid:
      return "#VALUE!";
    // These give an empty field, so the commas around a blank cell still keep the columns in line.
    case ValueKind::missing:
    case ValueKind::blank:
    case ValueKind::array:
      break;
  }
  return "";
}

}  // namespace

std::string table(const Value& v) {
  if (v.kind != ValueKind::array) return field(v) + "\n";
  std::string out;
  for (std::size_t i = 0; i < v.rows; ++i) {
    for (std::size_t j = 0; j < v.columns; ++j) {
      if (j > 0) out += ',';
      out += field(v.at(i, j));
    }
    out += '\n';
  }
  return out;
}

}  // namespace xlhost::csv
