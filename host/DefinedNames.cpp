/*
 * Reads a CSV file into an array of cells and files it under an upper-case name for formulas to
 * use. defineName checks the option and loads the file, csvRange splits the text into rows and
 * fields, and cellOf decides what each field becomes. The latter two report bad content as
 * std::invalid_argument, which defineName turns into a UsageError carrying the name and path.
 */
#include "DefinedNames.h"

#include "CommandLine.h"
#include "platform/CaseFolding.h"
#include "platform/WorksheetLimits.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace xlhost {

namespace {

// Quoting decides the kind: 12 is a number but "12" in quotes a text, and an empty field is blank
// unless quoted. Blanks around a number are ignored, while a text keeps them.
Value cellOf(const std::string& field, bool quoted) {
  if (field.empty() && !quoted) return Value::blank();
  if (!quoted) {
    const std::size_t first = field.find_first_not_of(" \t");
    const std::size_t last = field.find_last_not_of(" \t");
    if (first != std::string::npos) {
      const std::string trimmed = field.substr(first, last - first + 1);
      // Keeps out the words and hexadecimal forms strtod also accepts, so "inf", "nan" and "0x10"
      // stay texts.
      const bool numeric = trimmed.find_first_not_of("0123456789+-.eE") == std::string::npos;
      char* end = nullptr;
      errno = 0;
      const double x = std::strtod(trimmed.c_str(), &end);
      if (numeric && end == trimmed.c_str() + trimmed.size() && std::isfinite(x)) return Value::ofNumber(x);
    }
  }
  if (field.size() > platform::maxTextLength)
    throw std::invalid_argument("a cell holds at most 255 characters; one has " + std::to_string(field.size()));
  return Value::ofText(field);
}

}  // namespace

Value csvRange(std::string_view text) {
  std::vector<std::vector<Value>> rows;
  std::vector<Value> row;
  std::string field;
  // quoted remembers that the current field had quotes, even after they close; inQuotes holds only
  // between them, where commas and line breaks are plain characters.
  bool quoted = false, inQuotes = false, rowHasText = false;
  std::size_t k = 0;
  auto endField = [&] {
    row.push_back(cellOf(field, quoted));
    field.clear();
    quoted = false;
  };
  auto endRow = [&] {
    endField();
    // An empty line yields one blank cell and is dropped. A line holding just "," has two cells
    // and is kept, as is one holding an empty pair of quotes.
    if (rowHasText || row.size() > 1) rows.push_back(std::move(row));
    row.clear();
    rowHasText = false;
  };
  for (; k < text.size(); ++k) {
    const char c = text[k];
    if (inQuotes) {
      // A doubled quote inside quotes stands for one quote character, so it must be tested before
      // the closing quote.
      if (c == '"' && k + 1 < text.size() && text[k + 1] == '"') {
        field.push_back('"');
        ++k;
      } else if (c == '"') {
        inQuotes = false;
      } else {
        field.push_back(c);
      }
    } else if (c == '"') {
      inQuotes = quoted = rowHasText = true;
    } else if (c == ',') {
      endField();
    } else if (c == '\n') {
      // Outside quotes a carriage return is dropped, so lines ending in CR LF read like those
      // ending in LF.
      endRow();
    } else if (c != '\r') {
      field.push_back(c);
      rowHasText = true;
    }
  }
  if (inQuotes) throw std::invalid_argument("a quoted field is not closed");
  // Ends a last line that has no line break; after a final line break nothing is pending and no
  // row is added.
  if (!field.empty() || quoted || !row.empty()) endRow();
  std::size_t columns = 0;
  for (const auto& r : rows) columns = std::max(columns, r.size());
  if (rows.empty()) throw std::invalid_argument("it holds no cells");
  if (rows.size() > platform::maxArraySide || columns > platform::maxArraySide)
    throw std::invalid_argument("a range holds at most 65535 rows and 65535 columns");
  std::vector<Value> cells;
  cells.reserve(rows.size() * columns);
  for (auto& r : rows) {
    // Short rows are filled with blanks to the widest one: "1,2" above "3" gives 2 by 2 cells,
    // stored row by row as 1, 2, 3, blank.
    r.resize(columns, Value::blank());
    for (auto& v : r) cells.push_back(std::move(v));
  }
  return Value::ofArray(rows.size(), columns, std::move(cells));
}

void defineName(DefinedNames& names, const std::string& option) {
  // The first '=' splits the option, so the path may itself contain one.
  const std::size_t equals = option.find('=');
  const std::string name = option.substr(0, equals);
  const bool wellFormed = !name.empty() && (std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_') &&
                          name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_.") ==
                              std::string::npos;
  if (equals == std::string::npos || equals + 1 == option.size())
    throw UsageError("--name takes NAME=FILE.csv, as in --name quotes=surface.csv, not \"" + option + "\"");
  // Duplicates are looked up by this key, so "Quotes" and "quotes" clash.
  const std::string key = platform::upperCase(name);
  if (!wellFormed || key == "TRUE" || key == "FALSE")
    throw UsageError("--name: \"" + name +
                     "\" cannot be a name: start with a letter or _, then letters, digits, _ and ., not TRUE or FALSE");
  if (names.count(key) != 0) throw UsageError("--name: " + name + " is named twice");
  const std::string path = option.substr(equals + 1);
  std::ifstream file(path, std::ios::binary);
  if (!file) throw UsageError("--name " + name + ": cannot read \"" + path + "\"");
  std::ostringstream text;
  text << file.rdbuf();
  try {
    // csvRange runs before anything is stored, so a file it refuses leaves names unchanged.
    names.emplace(key, csvRange(text.str()));
  } catch (const std::invalid_argument& e) {
    throw UsageError("--name " + name + ": \"" + path + "\" is no range of cells: " + e.what());
  }
}

}  // namespace xlhost
