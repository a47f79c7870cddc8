/*
 * Runs the host program as a child process and gives the tests its exit status, its signal, both
 * output streams and the JSON lines it printed. Starting and collecting are separate steps joined
 * by three temporary files: the first creates the input file and points the child's streams at all
 * of them, the second waits for the child, reads the outputs and deletes the files. runHost does
 * both at once, while RunningHost keeps them apart so that a test can watch or signal the child in
 * between. Each started child must be collected exactly once.
 */
#include "XlhostRun.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>

// POSIX leaves this declaration to the program; it is passed on so that the child inherits the
// test's environment.
extern char** environ;

namespace hosttest {

namespace {

// A file that cannot be opened reads as an empty text, not as an error.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

// The process id keeps test programs running side by side apart; within one process the same name
// gives the same path again.
std::string temporaryPath(const std::string& name) {
  const char* base = std::getenv("TMPDIR");
  return std::string(base != nullptr ? base : "/tmp") + "/xlhost-test-" + std::to_string(getpid()) + "-" + name;
}

// Resolves links and relative parts, so that the path can be compared with the one the host
// reports.
std::string sampleAddinPath() {
  char resolved[PATH_MAX];
  if (realpath(SAMPLE_ADDIN, resolved) == nullptr) throw std::runtime_error("no sample add-in at " SAMPLE_ADDIN);
  return resolved;
}

namespace {

// Numbers the runs of this process, so that several hosts alive at once do not share files.
std::atomic<int> runs{0};

// Starts xlhost with its output going to files; returns its process id.
int spawnHost(const std::vector<std::string>& arguments, const std::string& input, std::string& inPath,
              std::string& outPath, std::string& errPath) {
  const std::string tag = std::to_string(++runs);
  inPath = temporaryPath("stdin-" + tag);
  outPath = temporaryPath("stdout-" + tag);
  errPath = temporaryPath("stderr-" + tag);
  { std::ofstream(inPath, std::ios::binary) << input; }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Files instead of pipes: the child cannot block on a full pipe, and its output can be read
  // while it still runs.
  posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

  std::vector<std::string> all{XLHOST_PROGRAM};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // The pointers lead into the strings of all, which must stay unchanged until the spawn; the list
  // has to end with a null pointer.
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);

  // As a shell starts a program: no signal blocked, interrupts to their default
  // action, whatever this process (or a sanitizer's runtime in it) holds now.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  sigset_t interrupt;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &interrupt);
  // The mask and the default set above take effect only through these flags.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, XLHOST_PROGRAM, &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // posix_spawn returns its error instead of setting errno; the actions and attributes are already
  // released when this throws.
  if (spawned != 0) throw std::runtime_error("cannot start " XLHOST_PROGRAM);
  return pid;
}

Run collect(int pid, const std::string& inPath, const std::string& outPath, const std::string& errPath) {
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  Run run;
  // Exactly one of the two tells the ending: exit code 2 gives status 2 and signal 0, a SIGKILL
  // gives status -1 and signal 9.
  run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  run.signal = WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : 0;
  run.out = readFile(outPath);
  run.err = readFile(errPath);
  std::remove(inPath.c_str());
  std::remove(outPath.c_str());
  std::remove(errPath.c_str());
  // A sanitizer report fails the current test even if the test itself does not look at the error
  // output.
  if (run.err.find("Sanitizer") != std::string::npos) ADD_FAILURE() << "xlhost under the sanitizer:\n" << run.err;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    // With exceptions switched off, a line that is not JSON is left out of lines but can still be
    // found in out.
    auto parsed = nlohmann::json::parse(line, nullptr, false);
    if (!parsed.is_discarded()) run.lines.push_back(parsed);
  }
  return run;
}

// Generous: a sanitizer build on a busy machine starts slowly.
bool await(const std::function<bool()>& test) {
  // Asks before the first sleep, so a condition already met costs no wait; otherwise gives up
  // after at least 30 seconds.
  for (int k = 0; k < 30000; ++k) {
    if (test()) return true;
    usleep(1000);
  }
  return false;
}

}  // namespace

Run runHost(const std::vector<std::string>& arguments, const std::string& input) {
  std::string inPath, outPath, errPath;
  const int pid = spawnHost(arguments, input, inPath, outPath, errPath);
  return collect(pid, inPath, outPath, errPath);
}

RunningHost::RunningHost(const std::vector<std::string>& arguments) {
  pid_ = spawnHost(arguments, "", inPath_, outPath_, errPath_);
}

RunningHost::~RunningHost() {
  // A positive id means finish was not called: the child is killed, then collected so that neither
  // a zombie nor its files remain.
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    collect(pid_, inPath_, outPath_, errPath_);
  }
}

void RunningHost::signal(int number) const {
  // After finish the id is -1, and kill with -1 would signal every process the user may reach.
  if (pid_ > 0) kill(pid_, number);
}
std::string RunningHost::errorSoFar() const { return readFile(errPath_); }

bool RunningHost::awaitError(const std::string& text) const {
  return await([&] { return errorSoFar().find(text) != std::string::npos; });
}

Run RunningHost::finish() {
  const int pid = pid_;
  // Cleared before collecting, so that the destructor cannot kill or collect the same id again,
  // even if collect throws.
  pid_ = -1;
  return collect(pid, inPath_, outPath_, errPath_);
}

bool awaitFile(const std::string& path) {
  return await([&] { return access(path.c_str(), F_OK) == 0; });
}

// Works on its own copy and drops position, formula text and timing, so that results of different
// runs can be compared; a key that is absent does no harm.
nlohmann::json bare(nlohmann::json result) {
  for (const char* key : {"index", "formula", "seconds"}) result.erase(key);
  return result;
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
