#include "XlhostRun.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace hosttest {

namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

std::string temporaryPath(const std::string& name) {
  const char* base = std::getenv("TMPDIR");
  return std::string(base != nullptr ? base : "/tmp") + "/xlhost-test-" + std::to_string(getpid()) + "-" + name;
}

std::string sampleAddinPath() {
  char resolved[PATH_MAX];
  if (realpath(SAMPLE_ADDIN, resolved) == nullptr) throw std::runtime_error("no sample add-in at " SAMPLE_ADDIN);
  return resolved;
}

Run runHost(const std::vector<std::string>& arguments) {
  const std::string outPath = temporaryPath("stdout");
  const std::string errPath = temporaryPath("stderr");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

  std::vector<std::string> all{XLHOST_PROGRAM};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, XLHOST_PROGRAM, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot start " XLHOST_PROGRAM);
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);

  Run run;
  run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  run.out = readFile(outPath);
  run.err = readFile(errPath);
  std::remove(outPath.c_str());
  std::remove(errPath.c_str());
  if (run.err.find("Sanitizer") != std::string::npos) ADD_FAILURE() << "xlhost under the sanitizer:\n" << run.err;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    auto parsed = nlohmann::json::parse(line, nullptr, false);
    if (!parsed.is_discarded()) run.lines.push_back(parsed);
  }
  return run;
}

Run runSample(const std::vector<std::string>& options, const std::vector<std::string>& formulas) {
  std::vector<std::string> arguments{"--json"};
  arguments.insert(arguments.end(), options.begin(), options.end());
  arguments.push_back(SAMPLE_ADDIN);
  arguments.insert(arguments.end(), formulas.begin(), formulas.end());
  return runHost(arguments);
}

std::vector<nlohmann::json> Run::results() const {
  std::vector<nlohmann::json> found;
  for (const auto& line : lines)
    if (line.contains("type")) found.push_back(line);
  return found;
}

std::vector<nlohmann::json> Run::logOf(const std::string& name) const {
  std::vector<nlohmann::json> found;
  for (const auto& line : lines)
    if (line.contains("log") && line["log"] == name) found.push_back(line);
  return found;
}

}  // namespace hosttest
