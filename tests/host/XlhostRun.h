#pragma once
// Runs the built xlhost on the sample add-in and collects what it printed.

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace hosttest {

struct Run {
  int status = -1;  // exit status, or -1 when the program did not exit normally
  int signal = 0;   // the signal that ended it, if one did
  std::string out;
  std::string err;
  std::vector<nlohmann::json> lines;  // stdout parsed line by line, when it is JSON

  // The stdout lines that are results (neither log nor entry-point lines).
  std::vector<nlohmann::json> results() const;
  // The log lines of one function number's name, in order.
  std::vector<nlohmann::json> logOf(const std::string& name) const;
  // The index in lines of the first line for which the test holds, or -1.
  template <class Test>
  long find(Test test) const {
    for (std::size_t k = 0; k < lines.size(); ++k)
      if (test(lines[k])) return static_cast<long>(k);
    return -1;
  }
};

// xlhost with the arguments as given (no add-in added), reading input on its standard input.
Run runHost(const std::vector<std::string>& arguments, const std::string& input = "");
// xlhost --json [options] SAMPLE formulas...
Run runSample(const std::vector<std::string>& options, const std::vector<std::string>& formulas);

// A result line without what every one carries: "index", "formula" and "seconds".
nlohmann::json bare(nlohmann::json result);

// xlhost running while the test acts on it.
class RunningHost {
 public:
  explicit RunningHost(const std::vector<std::string>& arguments);
  ~RunningHost();
  RunningHost(const RunningHost&) = delete;
  RunningHost& operator=(const RunningHost&) = delete;

  void signal(int number) const;
  std::string errorSoFar() const;
  // Waits until the error output holds text, at most thirty seconds; false when it never does.
  bool awaitError(const std::string& text) const;
  Run finish();  // waits for the end and collects the output

 private:
  int pid_ = -1;
  std::string outPath_;
  std::string errPath_;
  std::string inPath_;
};

// Waits until a file exists, at most thirty seconds; false when it never does.
bool awaitFile(const std::string& path);

std::string sampleAddinPath();  // the sample add-in's full path
std::string temporaryPath(const std::string& name);

}  // namespace hosttest
