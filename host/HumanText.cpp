/*
 * Builds display text from values and callback records. value formats a single value, operand adds
 * quoting and array braces and recurses into elements, and callback joins operands into a log
 * line. result prints an array as its top-left value followed by a table, for which shownIndices
 * picks the rows and columns and cellText shortens the cells.
 */
#include "HumanText.h"

#include "PrintableText.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace xlhost::human {

namespace {

std::string formatNumber(double x, int digits) {
  // At 15 digits the longest output is about 22 characters: sign, digits, point and an exponent
  // such as e-308.
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.*g", digits, x);
  return buffer;
}

std::string cellText(const Value& v) {
  constexpr std::size_t widest = 16;
  if (v.kind == ValueKind::number) return formatNumber(v.number, 6);
  // Empty cells stay empty here, where value would write (missing) or (blank).
  if (v.kind == ValueKind::missing || v.kind == ValueKind::blank) return "";
  std::string text = value(v);
  // A text of 20 characters keeps its first 13 and gains three dots, 16 in all.
  if (text.size() > widest) text = text.substr(0, widest - 3) + "...";
  return text;
}

// The indices shown of n: all when few, else the first and last ones with a gap (npos).
std::vector<std::size_t> shownIndices(std::size_t n, std::size_t most) {
  std::vector<std::size_t> shown;
  if (n <= most) {
    for (std::size_t k = 0; k < n; ++k) shown.push_back(k);
    return shown;
  }
  // The gap takes one of the places, so the list has exactly most entries. For n = 20 and most =
  // 12, head is 6 and tail is 5: 0 to 5, the gap, then 15 to 19.
  const std::size_t head = most / 2;
  const std::size_t tail = most - head - 1;
  for (std::size_t k = 0; k < head; ++k) shown.push_back(k);
  shown.push_back(std::string::npos);
  for (std::size_t k = n - tail; k < n; ++k) shown.push_back(k);
  return shown;
}

std::string table(const Value& v) {
  const auto rows = shownIndices(v.rows, shownRows);
  const auto columns = shownIndices(v.columns, shownColumns);
  // grid[r][c] of texts, with a header row and column of indices
  std::vector<std::vector<std::string>> grid;
  std::vector<std::string> header{""};
  for (std::size_t j : columns) header.push_back(j == std::string::npos ? "..." : "[" + std::to_string(j) + "]");
  grid.push_back(header);
  for (std::size_t i : rows) {
    std::vector<std::string> line{i == std::string::npos ? "..." : "[" + std::to_string(i) + "]"};
    // The gap test must come first, since npos is no valid index for at.
    for (std::size_t j : columns)
      line.push_back(i == std::string::npos || j == std::string::npos ? "..." : cellText(v.at(i, j)));
    grid.push_back(line);
  }
  // One width per column, labels included; each line has as many entries as the header, so the
  // indexing stays in range.
  std::vector<std::size_t> width(header.size(), 0);
  for (const auto& line : grid)
    for (std::size_t c = 0; c < line.size(); ++c) width[c] = std::max(width[c], line[c].size());
  std::string out;
  for (const auto& line : grid) {
    std::string text;
    for (std::size_t c = 0; c < line.size(); ++c) {
      if (c > 0) text += "  ";
      // Padding goes on the left, which aligns the cells to the right.
      text += std::string(width[c] - line[c].size(), ' ') + line[c];
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    out += text + "\n";
  }
  return out;
}

}  // namespace

std::string value(const Value& v) {
  switch (v.kind) {
    case ValueKind::missing:
      return "(missing)";
    case ValueKind::blank:
      return "(blank)";
    case ValueKind::number:
      // Fifteen digits hide binary rounding: the sum 0.1 + 0.2 shows as 0.3.
      return formatNumber(v.number, 15);
    case ValueKind::text:
      return printable(v.text);
    case ValueKind::boolean:
      return v.boolean ? "TRUE" : "FALSE";
    case ValueKind::error:
      return errorLiteral(v.error);
    case ValueKind::array:
      return "array of " + std::to_string(v.rows) + " x " + std::to_string(v.columns);
    case ValueKind::invalid:
      return "#VALUE! (invalid result: " + printable(v.text) + ")";
  }
  // Reached only if kind holds something other than the listed enumerators.
  return "";
}

std::string operand(const Value& v) {
  if (v.kind == ValueKind::text) {
    std::string quoted = "\"";
    for (char c : printable(v.text)) {
      // Quotes are doubled as in a formula, so a"b becomes "a""b".
      if (c == '"') quoted += '"';
      quoted += c;
    }
    return quoted + "\"";
  }
  if (v.kind == ValueKind::array) {
    std::string out = "{";
    for (std::size_t i = 0; i < v.rows; ++i) {
      if (i > 0) out += ';';
      for (std::size_t j = 0; j < v.columns; ++j) {
        if (j > 0) out += ',';
        const Value& e = v.at(i, j);
        // A blank element leaves its place empty but keeps its separator: a 2 x 2 array of 1, 2, 3
        // and a blank gives {1,2;3,}.
        if (e.kind != ValueKind::blank) out += operand(e);
      }
    }
    return out + "}";
  }
  if (v.kind == ValueKind::missing) return "missing";
  if (v.kind == ValueKind::blank) return "blank";
  return value(v);
}

std::string result(const Value& v) {
  // The add-in's texts end with a line break: it stays one, the line after it empty.
  if (v.kind == ValueKind::text) return printableKeepingEnd(v.text) + "\n";
  if (v.kind != ValueKind::array) return value(v) + "\n";
  const auto count = [](std::size_t n, const char* what) {
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
  };
  // Needs at least one row and one column, which readRecord ensures for the arrays it builds.
  return value(v.at(0, 0)) + "\n" + "(array of " + count(v.rows, "row") + " and " + count(v.columns, "column") +
         "; the value above is its top-left cell)\n" + table(v);
}

std::string callback(const CallbackRecord& call) {
  std::string out = "log: " + call.name;
  // The name says nothing about which function was asked for, so the number follows: log: unknown
  // 99(...).
  if (call.name == "unknown") out += " " + std::to_string(call.function);
  out += "(";
  for (std::size_t k = 0; k < call.operands.size(); ++k) {
    if (k > 0) out += ", ";
    out += operand(call.operands[k]);
  }
  out += ")";
  // Result, status and note appear only when there is something to tell; a successful call without
  // result or note ends at the closing parenthesis.
  if (call.hasResult) out += " -> " + operand(call.result);
  if (call.status != 0) out += " status " + std::to_string(call.status);
  if (!call.note.empty()) out += "  [" + printable(call.note) + "]";
  return out + "\n";
}

}  // namespace xlhost::human
