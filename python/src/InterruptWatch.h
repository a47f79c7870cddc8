#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace brantel::python {

// Lets Ctrl-C stop a long pricing called from the interpreter's main thread.
// Asked between time steps without the interpreter lock, it takes the lock to
// look for a pending signal at most every 100 ms, so that other threads lose
// little. Elsewhere it never stops the pricing: signals reach only the main thread.
class InterruptWatch {
 public:
  InterruptWatch();  // with the lock held

  bool operator()();
  // True when a signal handler raised; its exception is then pending on this thread.
  bool interrupted() const { return interrupted_; }

  static std::atomic<bool> stopEveryPricing;

 private:
  bool watching_;
  std::thread::id caller_;
  std::chrono::steady_clock::time_point nextLook_;
  bool interrupted_ = false;
  std::mutex mutex_;
};

}  // namespace brantel::python
