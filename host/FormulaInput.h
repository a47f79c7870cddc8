#pragma once
// The run's formulas: those of the command line and those of the files that
// --formulas names, one a line, in the order the command line names them.

#include "CommandLine.h"

#include <istream>
#include <string>
#include <vector>

namespace xlhost {

struct FormulaLine {
  std::string text;
  std::string origin;  // empty for the command line, else "batch.txt, line 3"
};

// Blank lines and lines whose first character that is no blank is '#' are skipped;
// a carriage return that ends a line is dropped. Throws UsageError for a file that
// cannot be read; "-" reads standardInput.
std::vector<FormulaLine> collectFormulas(const std::vector<FormulaSource>& sources, std::istream& standardInput);

}  // namespace xlhost
