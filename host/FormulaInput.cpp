/*
 * Gathers formulas from the command line and from files into one list, keeping the order of the
 * sources and noting for each file line where it came from.
 */
#include "FormulaInput.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace xlhost {

namespace {

void readLines(std::istream& in, const std::string& name, std::vector<FormulaLine>& out) {
  std::size_t number = 0;
  for (std::string line; std::getline(in, line);) {
    // Counts skipped lines too, so the origin gives the line number an editor shows.
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    out.push_back({line, name + ", line " + std::to_string(number)});
  }
}

}  // namespace

std::vector<FormulaLine> collectFormulas(const std::vector<FormulaSource>& sources, std::istream& standardInput) {
  std::vector<FormulaLine> formulas;
  for (const FormulaSource& source : sources) {
    if (!source.isFile) {
      formulas.push_back({source.text, ""});
      continue;
    }
    const std::string& path = source.text;
    const auto cannot = [&path](const std::string& why) {
      return UsageError("--formulas cannot read \"" + path + "\": " + why);
    };
    if (path == "-") {
      readLines(standardInput, "standard input", formulas);
      if (standardInput.bad()) throw cannot("a read error");
      continue;
    }
    std::error_code error;
    // On Linux a directory can be opened as a stream and fails only when read, so it is caught
    // first for a clearer message.
    if (std::filesystem::is_directory(path, error)) throw cannot("it is a directory");
    // Cleared so that an old error is not reported as the reason this open failed.
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw cannot(errno != 0 ? std::strerror(errno) : "it cannot be opened");
    readLines(in, path, formulas);
    if (in.bad()) throw cannot("a read error");
  }
  return formulas;
}

}  // namespace xlhost
