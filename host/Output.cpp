/*
 * Formats results, log lines and add-in information as JSON or as text for a person, and sends
 * each finished piece through Output::write. That function is the one place that chooses between
 * standard output and the calling thread's capture. Messages given to report bypass it and go to
 * the error output, even during a capture.
 */
#include "Output.h"

#include "HumanText.h"
#include "JsonText.h"
#include "PrintableText.h"

#include <cstdio>

namespace xlhost {

namespace {

// Null means standard output. The string belongs to whoever made the Capture and must outlive it.
thread_local std::string* captured = nullptr;

}  // namespace

void Output::write(const std::string& text) {
  if (captured != nullptr) {
    *captured += text;
    return;
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
  // Flushed each time, so that lines already written survive if the process dies later.
  std::fflush(stdout);
}

// Keeping the previous target lets captures nest. They must end in reverse order, on the thread
// that began them.
Output::Capture::Capture(std::string& into) : previous_(captured) { captured = &into; }
Output::Capture::~Capture() { captured = previous_; }

void Output::callback(const CallbackRecord& call) const {
  if (log_) write(json_ ? json::callback(call) + "\n" : human::callback(call));
}

// In JSON mode outcome is inserted unescaped, so it must already be a JSON value.
void Output::entryPoint(const std::string& name, const std::string& outcome) const {
  if (!log_) return;
  if (json_)
    write("{\"call\":" + json::string(name) + (outcome.empty() ? "" : ",\"result\":" + outcome) + "}\n");
  else
    write("call: " + name + "()" + (outcome.empty() ? "" : " -> " + outcome) + "\n");
}

void Output::result(const ResultLine& line) const {
  const auto& problem = line.problem;
  if (json_) {
    // json::result returns a whole object; dropping its opening brace joins its members to this
    // line's.
    std::string text = "{\"index\":" + std::to_string(line.index) + ",\"formula\":" + json::string(line.formula) +
                       ",\"seconds\":" + json::seconds(line.seconds) + "," + json::result(line.value).substr(1);
    if (problem) {
      // The closing brace is taken off to add one more member; the "}}" below closes that member
      // and the line.
      text.pop_back();
      text += std::string(",\"") + (problem->unreadable ? "unreadable" : "uncallable") +
              "\":{\"column\":" + std::to_string(problem->column) + ",\"message\":" + json::string(problem->message) +
              "}}";
    }
    write(text + "\n");
    return;
  }
  std::string text = line.showFormula ? printable(line.formula) + "\n" : "";
  if (problem)
    text += human::value(line.value) + " (" + (problem->unreadable ? "not read" : "not called") + ", column " +
            std::to_string(problem->column) + ": " + printable(problem->message) + ")\n";
  else
    text += human::result(line.value);
  write(text);
}

void Output::info(const Value& v) const {
  write(json_ ? "{\"info\":" + json::result(v) + "}\n" : "add-in information: " + human::value(v) + "\n");
}

void report(const std::string& message) {
  const std::string text = "xlhost: " + printableLines(message) + "\n";
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace xlhost
