#pragma once
// The callback library's state, shared by the callbacks and the session interface.
// The host runs the add-in on one thread, so the state has no lock.

#include "HostSession.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace xlhost::detail {

struct SessionState {
  std::string addinPath;
  std::vector<CallbackRecord> log;
  std::vector<Registration> registrations;
  std::unordered_map<std::string, std::size_t> byName;  // lower-case name → latest registration
  std::unordered_map<std::string, double> ids;          // one id per registered name
  double nextId = 1;
  std::optional<std::string> statusBar;
  std::function<void(const CallbackRecord&)> listener;
  std::unordered_map<std::string, void*> modules;  // module path → handle, never closed
};

SessionState& state();
std::string lowerCase(std::string_view text);

}  // namespace xlhost::detail
