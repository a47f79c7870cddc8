#pragma once
// Runs a worksheet call in a child process, so that an abort inside the
// numerical library ends the child and the test sees how it ended.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "pontix/hostInterface.h"

namespace robustness {

struct ChildOutcome {
  bool exited = false;  // false: killed by a signal
  int status = 0;       // the exit status, or the signal
  std::string cell;     // "text: ...", "array R x C", "error N", or what the child managed to say
};

// The process's mapped address space in bytes.
inline std::size_t mappedBytes() {
  std::size_t pages = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%zu", &pages) != 1) {
      pages = 0;
    }
    std::fclose(statm);
  }
  return pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// What the cell holds, as one line of text.
inline std::string describe(const pontix::v0_1_0::XLOPER& value) {
  using namespace pontix::v0_1_0;
  if (value.xltype == (xltypeStr | xlbitDLLFree)) {
    return "text: " + std::string(value.val.str + 1, static_cast<unsigned char>(value.val.str[0]));
  }
  if (value.xltype == (xltypeMulti | xlbitDLLFree)) {
    return "array " + std::to_string(value.val.array.rows) + " x " + std::to_string(value.val.array.columns);
  }
  if (value.xltype == xltypeErr) {
    return "error " + std::to_string(value.val.err);
  }
  return "type " + std::to_string(value.xltype);
}

// call() runs in the child and gives the cell's description; the child then
// exits with status 0. extraAddressSpace, when not 0, caps the child's address
// space at that many bytes above what it maps when it starts.
inline ChildOutcome runInChild(const std::function<std::string()>& call, std::size_t extraAddressSpace = 0) {
  int channel[2];
  if (pipe(channel) != 0) {
    return {false, -1, std::string("pipe: ") + std::strerror(errno)};
  }
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    if (extraAddressSpace != 0) {
      rlimit limit{};
      getrlimit(RLIMIT_AS, &limit);
      limit.rlim_cur = mappedBytes() + extraAddressSpace;
      setrlimit(RLIMIT_AS, &limit);
    }
    const std::string cell = call();
    const char* data = cell.data();
    std::size_t left = cell.size();
    while (left > 0) {
      const ssize_t written = write(channel[1], data, left);
      if (written <= 0) {
        break;
      }
      data += written;
      left -= static_cast<std::size_t>(written);
    }
    close(channel[1]);
    _exit(0);
  }
  close(channel[1]);
  ChildOutcome outcome;
  char buffer[4096];
  ssize_t got = 0;
  while ((got = read(channel[0], buffer, sizeof buffer)) > 0) {
    outcome.cell.append(buffer, static_cast<std::size_t>(got));
  }
  close(channel[0]);
  int status = 0;
  waitpid(child, &status, 0);
  outcome.exited = WIFEXITED(status);
  outcome.status = outcome.exited ? WEXITSTATUS(status) : WTERMSIG(status);
  return outcome;
}

}  // namespace robustness
