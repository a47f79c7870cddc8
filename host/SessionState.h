#pragma once
// The callback library's state, shared by the callbacks and the session interface.
// Callbacks come from every thread that runs add-in code, so the state has a lock;
// it is recursive because a module loaded while registering may call back.

#include "HostSession.h"

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace xlhost::detail {

struct SessionState {
  std::recursive_mutex mutex;  // guards everything below
  std::string addinPath;
  std::vector<CallbackRecord> log;
  std::vector<Registration> registrations;
  std::unordered_map<std::string, std::size_t> byName;  // lower-case name → latest registration
  std::unordered_map<std::string, double> ids;          // one id per registered name
  double nextId = 1;
  std::optional<std::string> statusBar;
  std::function<void(const CallbackRecord&)> listener;
  std::unordered_map<std::string, void*> modules;  // module path → handle, never closed
  std::optional<std::chrono::steady_clock::time_point> abortDeadline;
};

using Lock = std::lock_guard<std::recursive_mutex>;

SessionState& state();
std::string lowerCase(std::string_view text);

}  // namespace xlhost::detail
