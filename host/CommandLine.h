#pragma once
// xlhost's command line: options, the add-in, then the formulas.

#include <stdexcept>
#include <string>
#include <vector>

namespace xlhost {

struct Options {
  bool json = false;
  bool log = false;
  bool info = false;
  bool remove = false;
  bool help = false;
  std::string csvPath;
  std::string plotPath;  // a picture of the result, .png or .svg
  std::string addin;
  std::vector<std::string> formulas;
};

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

Options parseCommandLine(const std::vector<std::string>& arguments);
std::string usageText();

}  // namespace xlhost
