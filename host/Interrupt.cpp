#include "Interrupt.h"

#include "HostSession.h"

#include <atomic>
#include <csignal>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace xlhost {

namespace {

// Taken before the handler is installed: the handler only stores to it and writes.
std::atomic<bool>* requested = nullptr;

constexpr char note[] = "xlhost: interrupted: the add-in is asked to stop (xlAbort answers TRUE); Ctrl-C again ends xlhost\n";

void onInterrupt(int) {
  requested->store(true);
#ifdef _WIN32
  [[maybe_unused]] const int written = _write(2, note, sizeof note - 1);
#else
  [[maybe_unused]] const ssize_t written = ::write(2, note, sizeof note - 1);
#endif
}

}  // namespace

void catchInterrupts() {
  requested = &abortRequested();
#ifdef _WIN32
  // The C library of Windows puts the default action back before it calls the
  // handler, so the second Ctrl-C ends the program.
  if (std::signal(SIGINT, onInterrupt) == SIG_IGN) std::signal(SIGINT, SIG_IGN);
#else
  // Started with interrupts ignored (as a background job of a script is), xlhost
  // keeps ignoring them.
  struct sigaction before {};
  if (sigaction(SIGINT, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = onInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND | SA_RESTART;  // the second one takes the default action
  sigaction(SIGINT, &action, nullptr);
#endif
}

}  // namespace xlhost
