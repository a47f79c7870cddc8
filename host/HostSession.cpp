/*
 * Gives access to one process-wide session state, whose mutex the setters and lookups take for
 * each call. The plain reference getters take no lock. The abort flag and the host's memory blocks
 * live outside that state, and the memory functions forward to the block registry.
 */
#include "HostSession.h"

#include "HostMemory.h"
#include "SessionState.h"
#include "platform/CaseFolding.h"

#include <cctype>
#include <utility>

namespace xlhost {

namespace px = pontix::v0_1_0;

namespace detail {

SessionState& state() {
  static SessionState* session = new SessionState();  // lives as long as the process
  return *session;
}

std::string lowerCase(std::string_view text) { return platform::lowerCase(text); }

}  // namespace detail

std::string functionNumberName(int function) {
  switch (function) {
    case px::xlFree:
      return "xlFree";
    case px::xlGetName:
      return "xlGetName";
    case px::xlfRegister:
      return "xlfRegister";
    case px::xlcMessage:
      return "xlcMessage";
    case px::xlAbort:
      return "xlAbort";
    default:
      return "unknown";
  }
}

void setAddinPath(std::string path) {
  auto& s = detail::state();
  const detail::Lock lock(s.mutex);
  s.addinPath = std::move(path);
}

const std::string& addinPath() { return detail::state().addinPath; }
const std::vector<CallbackRecord>& callLog() { return detail::state().log; }
const std::vector<Registration>& registrations() { return detail::state().registrations; }

const Registration* findFunction(std::string_view name) {
  auto& s = detail::state();
  const detail::Lock lock(s.mutex);
  const auto found = s.byName.find(detail::lowerCase(name));
  // byName holds an index into registrations, not a pointer. The address returned here points into
  // the vector, so it can dangle once a further registration makes the vector grow.
  return found == s.byName.end() ? nullptr : &s.registrations[found->second];
}

std::optional<std::string> statusBar() {
  auto& s = detail::state();
  const detail::Lock lock(s.mutex);
  // The copy is made while the lock is held, so the caller's text is unaffected by later changes.
  return s.statusBar;
}

void setCallbackListener(std::function<void(const CallbackRecord&)> listener) {
  auto& s = detail::state();
  const detail::Lock lock(s.mutex);
  s.listener = std::move(listener);
}

void setAbortDeadline(std::optional<std::chrono::steady_clock::time_point> deadline) {
  auto& s = detail::state();
  const detail::Lock lock(s.mutex);
  s.abortDeadline = deadline;
}

std::atomic<bool>& abortRequested() {
  static_assert(std::atomic<bool>::is_always_lock_free);
  // Kept apart from the session state so that setting it needs no mutex, which a signal handler
  // must not take.
  static std::atomic<bool> requested{false};
  return requested;
}

std::size_t hostMemoryInUse() { return memory::inUse(); }

bool releaseReturnedRecord(XLOPER* record) {
  // The type is checked before val.str is read, because the pointer is meaningful only in a text
  // record. baseType drops the ownership bits first, so a text marked with xlbitXLFree still
  // matches.
  if (record == nullptr || baseType(record->xltype) != px::xltypeStr) return false;
  return memory::release(record->val.str);
}

std::size_t releaseAllHostMemory() { return memory::releaseAll(); }

}  // namespace xlhost
