#pragma once
// What xlhost prints: results, log lines and entry-point calls on standard output,
// in the person's format or as JSON, and messages on the error output. While a
// Capture lives on a thread, what that thread prints goes into its text instead,
// so that the lines of a formula evaluated on a worker are printed in order later.

#include "HostSession.h"
#include "HostValue.h"

#include <cstddef>
#include <optional>
#include <string>

namespace xlhost {

// Why a formula was not evaluated: it cannot be read, or it names no function
// that can be called. Its result is #NAME?.
struct FormulaProblem {
  bool unreadable = true;
  std::size_t column = 1;  // 1-based, where reading or binding stopped
  std::string message;
};

struct ResultLine {
  std::size_t index = 1;  // 1-based place in the run
  std::string formula;
  double seconds = 0;
  Value value;
  std::optional<FormulaProblem> problem;
  bool showFormula = false;  // the person's format names the formula above its result
};

class Output {
 public:
  Output(bool json, bool log) : json_(json), log_(log) {}

  void callback(const CallbackRecord& call) const;
  void entryPoint(const std::string& name, const std::string& outcome) const;
  void result(const ResultLine& line) const;
  void info(const Value& v) const;

  // Standard output, or the text of the thread's capture.
  static void write(const std::string& text);

  class Capture {
   public:
    explicit Capture(std::string& into);
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

   private:
    std::string* previous_;
  };

 private:
  bool json_;
  bool log_;
};

// "xlhost: " and the message on the error output, every line of it printable.
void report(const std::string& message);

}  // namespace xlhost
