#pragma once
// What the callback library offers the host program: the add-in's path that
// xlGetName answers, the registrations and the ordered log of every callback,
// the status bar, what xlAbort answers, and the host memory still held by the
// add-in. Callbacks may come from several threads at once: one lock guards the
// state. The functions that hand out references (callLog, registrations,
// findFunction) are for the host's own thread while no add-in code runs elsewhere.

#include "HostValue.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace xlhost {

// Statuses of a refused callback (success is pontix's xlretSuccess, 0).
inline constexpr int statusUnknownFunction = 2;
inline constexpr int statusBadCount = 4;
inline constexpr int statusBadOperand = 8;
inline constexpr int statusFailed = 32;

// Most operands one callback takes.
inline constexpr int maxOperands = 30;

// The add-in asks whether the person wants the calculation stopped: no operands,
// a logical answer. Declared here until the kit's function numbers hold it.

struct CallbackRecord {
  int function = 0;
  std::string name;  // "xlfRegister" ..., "unknown" for a number this host does not offer
  std::vector<Value> operands;
  int status = 0;
  bool hasResult = false;  // false when the host left the result record alone
  Value result;
  std::string note;  // what the host did, in a few words
};

struct Registration {
  std::vector<Value> operands;  // as the add-in passed them
  std::string module;
  std::string procedure;
  std::string typeText;
  std::string functionName;  // empty: registered without a worksheet name
  std::string argumentText;
  std::string category;
  std::string functionHelp;
  std::vector<std::string> argumentHelp;
  double id = 0;
  void* address = nullptr;  // the procedure in the module, null when it was not found
};

std::string functionNumberName(int function);

void setAddinPath(std::string path);
const std::string& addinPath();

const std::vector<CallbackRecord>& callLog();
// Every accepted registration in order; a later one of the same name replaces the
// earlier for evaluation.
const std::vector<Registration>& registrations();
// The latest registration of a worksheet name, matched without regard to letter case.
const Registration* findFunction(std::string_view name);

// The text on the status bar, or nothing when it shows the host's own.
std::optional<std::string> statusBar();

// Called after every callback, in order, with its record, on the thread that made
// the callback and under the state's lock: it must not call into the session.
void setCallbackListener(std::function<void(const CallbackRecord&)> listener);

// xlAbort answers TRUE, for the rest of the session, once the deadline has passed
// or once abortRequested() is set; FALSE before. No deadline: only the flag counts.
void setAbortDeadline(std::optional<std::chrono::steady_clock::time_point> deadline);
// The flag a signal handler sets (lock-free, so setting it is async-signal-safe).
std::atomic<bool>& abortRequested();

// Host memory handed to the add-in and not yet released through xlFree.
std::size_t hostMemoryInUse();
// Releases the memory of a record that the add-in returned with xlbitXLFree;
// false when the record points to nothing the host handed out.
bool releaseReturnedRecord(XLOPER* record);
// At the end of a session: releases what the add-in never gave back, returning how much.
std::size_t releaseAllHostMemory();

}  // namespace xlhost
