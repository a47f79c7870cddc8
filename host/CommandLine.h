#pragma once
// xlhost's command line: options, the add-in, then the formulas.

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace xlhost {

// A formula of the command line, or a file of formulas (--formulas; "-" for standard input).
struct FormulaSource {
  bool isFile = false;
  std::string text;  // the formula, or the file's name
};

struct Options {
  bool json = false;
  bool log = false;
  bool info = false;
  bool remove = false;
  bool strict = false;
  bool help = false;
  unsigned threads = 0;  // 0: every formula on the main thread
  std::optional<double> abortAfter;  // seconds from the start until xlAbort answers TRUE
  std::string csvPath;
  std::string plotPath;  // a picture of the result, .png or .svg
  std::string addin;
  std::vector<std::string> names;  // NAME=FILE.csv of each --name, in order
  std::vector<FormulaSource> formulas;  // in the order the command line gives them
};

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr unsigned maxThreads = 256;

Options parseCommandLine(const std::vector<std::string>& arguments);
// Throws UsageError unless a picture is asked for the one formula of the run.
void checkPlotFormulaCount(std::size_t count, bool fromCommandLineOnly);
std::string usageText();

}  // namespace xlhost
