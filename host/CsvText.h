#pragma once
// A result as comma-separated values: one line per row, texts quoted when they
// hold a comma, a quote, a line break or blanks at their ends; numbers with 17
// significant digits, NaN, Infinity and -Infinity as those words.

#include "HostValue.h"

#include <string>

namespace xlhost::csv {

std::string table(const Value& v);  // a single value becomes a table of one cell

}  // namespace xlhost::csv
