#include "Interrupt.h"

#include "HostSession.h"

#include <atomic>
#include <csignal>

#ifdef _WIN32
#include <io.h>
#else
#include <pthread.h>
#include <unistd.h>

#include <thread>
#endif

namespace xlhost {

namespace {

constexpr char note[] = "xlhost: interrupted: the add-in is asked to stop (xlAbort answers TRUE); Ctrl-C again ends xlhost\n";

#ifdef _WIN32

// Taken before the handler is installed: the handler only stores to it and writes.
std::atomic<bool>* requested = nullptr;

// The C library of Windows puts the default action back before it calls the
// handler, so the second Ctrl-C ends the program by itself.
void onInterrupt(int) {
  requested->store(true);
  [[maybe_unused]] const int written = _write(2, note, sizeof note - 1);
}

#endif

}  // namespace

#ifdef _WIN32

void catchInterrupts() {
  requested = &abortRequested();
  if (std::signal(SIGINT, onInterrupt) == SIG_IGN) std::signal(SIGINT, SIG_IGN);
}

#else

// No handler interrupts the program: the signal stays blocked in every thread
// (the workers inherit the mask) and one thread of its own waits for it. So
// nothing runs in a signal's context, and no runtime that defers handlers (a
// sanitizer's does) can lose one.
void catchInterrupts() {
  // Started with interrupts ignored (as a background job of a script is), xlhost
  // keeps ignoring them.
  struct sigaction before {};
  if (sigaction(SIGINT, nullptr, &before) != 0 || before.sa_handler == SIG_IGN) return;
  sigset_t interrupt;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  if (pthread_sigmask(SIG_BLOCK, &interrupt, nullptr) != 0) return;
  std::atomic<bool>* requested = &abortRequested();
  std::thread([interrupt, requested] {
    for (;;) {
      int number = 0;
      if (sigwait(&interrupt, &number) != 0) continue;
      if (!requested->exchange(true)) {
        [[maybe_unused]] const ssize_t written = ::write(2, note, sizeof note - 1);
        continue;
      }
      // The second one ends xlhost as an interrupt ends any program.
      std::signal(SIGINT, SIG_DFL);
      pthread_sigmask(SIG_UNBLOCK, &interrupt, nullptr);
      raise(SIGINT);
      _exit(128 + SIGINT);  // not reached
    }
  }).detach();
}

#endif

}  // namespace xlhost
