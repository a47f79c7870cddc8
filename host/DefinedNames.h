#pragma once
// Names that formulas use for ranges, as a workbook's defined names: each one
// the cells of a CSV file (xlhost --name NAME=FILE.csv).

#include "HostValue.h"

#include <map>
#include <string>
#include <string_view>

namespace xlhost {

// By the name in upper case: names match without regard to letter case.
using DefinedNames = std::map<std::string, Value>;

// The cells of a CSV text as a range: a field that reads wholly as a number
// is that number, an empty field a blank cell, any other a text (quotes around
// a field removed, "" inside one a quote). Rows shorter than the longest are
// filled with blank cells. Throws std::invalid_argument saying what is wrong.
Value csvRange(std::string_view text);

// Adds NAME=FILE from --name: the name starts with a letter or _, then
// letters, digits, _ and .; not TRUE or FALSE; given once. Throws UsageError.
void defineName(DefinedNames& names, const std::string& option);

}  // namespace xlhost
