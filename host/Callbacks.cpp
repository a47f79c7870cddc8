// The two callbacks the add-in finds in this library, and what each function
// number does. No exception leaves a callback: a failure becomes a status.
// Callbacks may come from several threads: each is answered, logged and passed
// to the listener under the state's lock, so the log holds them in one order.

#include "HostMemory.h"
#include "HostSession.h"
#include "LoadedLibrary.h"
#include "SessionState.h"
#include "platform/WorksheetLimits.h"

#include <chrono>
#include <cstdarg>
#include <exception>
#include <string>
#include <type_traits>
#include <vector>

namespace px = pontix::v0_1_0;
using xlhost::CallbackRecord;
using xlhost::Value;
using xlhost::ValueKind;

// Both entry points lead to dispatch: Excel4 gathers its variable arguments into an array and
// calls Excel4v, which calls dispatch and turns an exception into a status. dispatch copies the
// operands into a CallbackRecord, takes the state's lock and hands the record to the handler for
// the function number. Handlers leave their outcome in the record's status and note and write the
// answer into the caller's result record. The finished record is then logged and shown to the
// listener. Loaded modules, registrations, the status bar and the log live in the shared session
// state, so handlers must run with the lock held.
PONTIX_EXPORT int PONTIX_CALLBACK Excel4v(int function, px::XLOPER* result, int count, px::XLOPER** operands);
PONTIX_EXPORT int Excel4(int function, px::XLOPER* result, int count, ...);

// A signature that drifts from the function pointer types the add-in calls through stops the build
// here instead of corrupting the stack at run time.
static_assert(std::is_same_v<decltype(&Excel4), px::Excel4Function>);
static_assert(std::is_same_v<decltype(&Excel4v), px::Excel4vFunction>);

namespace {

void setNumber(px::XLOPER* result, double x) {
  result->val.num = x;
  result->xltype = px::xltypeNum;
}

void setError(px::XLOPER* result, std::uint16_t code) {
  result->val.err = code;
  result->xltype = px::xltypeErr;
}

void setBool(px::XLOPER* result, bool b) {
  result->val.xbool = b ? 1 : 0;
  result->xltype = px::xltypeBool;
}

// The text of a text operand; empty for a missing or blank one and for anything else.
std::string textOf(const std::vector<Value>& operands, std::size_t index) {
  // A short operand list is normal, since trailing operands may be left out, so the index is
  // tested before the operand is read.
  if (index >= operands.size() || operands[index].kind != ValueKind::text) return {};
  return operands[index].text;
}

// Tells a text that is present, even an empty one, from an operand that is absent or of another
// kind; textOf gives an empty string for both.
bool isText(const std::vector<Value>& operands, std::size_t index) {
  return index < operands.size() && operands[index].kind == ValueKind::text;
}

// Opens each module once and keeps the handle under the exact path text, so two spellings of one
// file make two entries. A failed open is not stored, so a later registration tries again.
void* moduleHandle(const std::string& path, std::string& why) {
  auto& modules = xlhost::detail::state().modules;
  if (const auto found = modules.find(path); found != modules.end()) return found->second;
  std::string error;
  void* handle = xlhost::library::open(path, error);
  if (handle == nullptr) {
    why = "cannot load the module: " + error;
    return nullptr;
  }
  modules.emplace(path, handle);
  return handle;
}

// A null result or an over-long path still counts as success and shows only in the note; operands
// or an unknown path change the status.
void getName(CallbackRecord& call, px::XLOPER* result) {
  const std::string& path = xlhost::addinPath();
  if (!call.operands.empty()) {
    call.status = xlhost::statusBadCount;
    call.note = "takes no operands";
  } else if (path.empty()) {
    call.status = xlhost::statusFailed;
    call.note = "no add-in path is known";
  } else if (result == nullptr) {
    call.note = "no result record to fill";
  } else {
    // A plain text record: the add-in hands it back through xlFree.
    result->val.str = xlhost::memory::newCountedString(path);
    result->xltype = px::xltypeStr;
    call.note = path.size() > platform::maxTextLength ? "the path is longer than 255 characters and was cut" : "a host-owned text";
  }
}

// Registers one procedure from operands in fixed places: module, procedure and type text are
// required, and the rest read as empty when absent. The operands without a field of their own stay
// available in r.operands.
void registerFunction(CallbackRecord& call, px::XLOPER* result) {
  const auto& ops = call.operands;
  // A refusal leaves the status at success and puts #VALUE! in the result, so the caller has to
  // look at the result record to learn that nothing was registered.
  auto refuse = [&](std::string why) {
    call.note = "refused: " + why;
    if (result != nullptr) setError(result, px::xlerrValue);
  };
  if (ops.size() < 3) return refuse("needs at least the module, the procedure and the type text");
  for (std::size_t k = 0; k < 3; ++k)
    if (!isText(ops, k) || ops[k].text.empty())
      return refuse("operand " + std::to_string(k + 1) + " must be a non-empty text");

  xlhost::Registration r;
  r.operands = ops;
  r.module = textOf(ops, 0);
  r.procedure = textOf(ops, 1);
  r.typeText = textOf(ops, 2);
  r.functionName = textOf(ops, 3);
  r.argumentText = textOf(ops, 4);
  r.category = textOf(ops, 6);
  r.functionHelp = textOf(ops, 9);
  // Operands from the eleventh on describe one argument each. One that is no text still adds an
  // empty string, which keeps the later descriptions in their places.
  for (std::size_t k = 10; k < ops.size(); ++k) r.argumentHelp.push_back(textOf(ops, k));

  std::string why;
  void* handle = moduleHandle(r.module, why);
  if (handle == nullptr) return refuse(why);
  r.address = xlhost::library::symbol(handle, r.procedure.c_str());
  if (r.address == nullptr) return refuse("the module exports no procedure \"" + r.procedure + "\"");

  auto& s = xlhost::detail::state();
  // The lower-case key makes names differing only in case share one entry; without a worksheet
  // name the procedure's name stands in.
  const std::string key = xlhost::detail::lowerCase(r.functionName.empty() ? r.procedure : r.functionName);
  auto [id, isNew] = s.ids.try_emplace(key, s.nextId);
  // The counter moves only for a new key. With nextId at 5, registering "F" gives 5 and moves it
  // to 6; registering "f" later gives 5 again.
  if (isNew) s.nextId += 1;
  r.id = id->second;
  s.registrations.push_back(std::move(r));
  // byName holds an index, which stays right as the list grows, and is overwritten so that the
  // latest registration of a name wins. From here on r has been moved from, so its fields are read
  // through back().
  if (!s.registrations.back().functionName.empty()) s.byName[key] = s.registrations.size() - 1;
  if (result != nullptr) setNumber(result, s.registrations.back().id);
  call.note = s.registrations.back().functionName.empty() ? "registered without a worksheet name"
                                                          : "registered \"" + s.registrations.back().functionName + "\"";
}

void showMessage(CallbackRecord& call, px::XLOPER* result) {
  const auto& ops = call.operands;
  // A logical or a number serves as the switch, with any number but 0 meaning show. With no first
  // operand, or one of another kind, both show and restore are false.
  const bool show = !ops.empty() && ((ops[0].kind == ValueKind::boolean && ops[0].boolean) ||
                                     (ops[0].kind == ValueKind::number && ops[0].number != 0));
  const bool restore = !ops.empty() && ((ops[0].kind == ValueKind::boolean && !ops[0].boolean) ||
                                        (ops[0].kind == ValueKind::number && ops[0].number == 0));
  auto& bar = xlhost::detail::state().statusBar;
  if (ops.empty() || ops.size() > 2) {
    call.status = xlhost::statusBadCount;
    call.note = "takes a logical and a text";
  } else if (show && isText(ops, 1)) {
    bar = ops[1].text;
    call.note = "status bar shows \"" + ops[1].text + "\"";
  } else if (restore) {
    bar.reset();
    call.note = "status bar restored";
  } else {
    call.status = xlhost::statusBadOperand;
    call.note = "takes a logical and, to show one, a text";
  }
  if (call.status == px::xlretSuccess && result != nullptr) setBool(result, true);
}

void answerAbort(CallbackRecord& call, px::XLOPER* result) {
  if (!call.operands.empty()) {
    call.status = xlhost::statusBadCount;
    call.note = "takes no operands";
    return;
  }
  const auto& deadline = xlhost::detail::state().abortDeadline;
  bool stop = true;
  // The interrupt is tested before the deadline, so when both hold the note names the interrupt.
  // Without a deadline only an interrupt can make the answer TRUE.
  if (xlhost::abortRequested().load())
    call.note = "yes: an interrupt (Ctrl-C) asked to stop";
  else if (deadline && std::chrono::steady_clock::now() >= *deadline)
    call.note = "yes: the time allowed has passed";
  else
    stop = false;
  if (result != nullptr) setBool(result, stop);
}

// Works on the caller's own record pointers, since call.operands holds only what was read from
// them. dispatch has already refused null pointers, so each one can be passed on.
void freeResults(CallbackRecord& call, int count, px::XLOPER** operands) {
  std::size_t released = 0;
  for (int k = 0; k < count; ++k)
    if (xlhost::releaseReturnedRecord(operands[k])) ++released;
  call.note = released == 0 ? "nothing of the host's to release"
                            : "released " + std::to_string(released) + " host-owned value" + (released == 1 ? "" : "s");
}

// Status codes report how the callback itself went. They start as success, and a handler runs only
// if the operands were read without fault.
int dispatch(int function, px::XLOPER* result, int count, px::XLOPER** operands) {
  CallbackRecord call;
  call.function = function;
  call.name = xlhost::functionNumberName(function);

  // The count is checked before the list is touched, so Excel4 can pass a null list with a bad
  // count and still get the bad count status.
  if (count < 0 || count > xlhost::maxOperands) {
    call.status = xlhost::statusBadCount;
    call.note = std::to_string(count) + " operands; a callback takes 0 to " + std::to_string(xlhost::maxOperands);
  } else if (count > 0 && operands == nullptr) {
    call.status = xlhost::statusBadOperand;
    call.note = "a null operand list";
  } else {
    // Stops at the first null pointer; the operands read before it remain in the record and so
    // appear in the log.
    for (int k = 0; k < count && call.status == px::xlretSuccess; ++k) {
      if (operands[k] == nullptr) {
        call.status = xlhost::statusBadOperand;
        call.note = "operand " + std::to_string(k + 1) + " is a null pointer";
      } else {
        call.operands.push_back(xlhost::readRecord(operands[k]));
      }
    }
  }

  auto& s = xlhost::detail::state();
  // Operands are read before the lock is taken; it is then held through the handler, the log entry
  // and the listener, so a slow listener holds up callbacks from other threads.
  const xlhost::detail::Lock lock(s.mutex);
  if (call.status == px::xlretSuccess) {
    switch (function) {
      case px::xlGetName:
        getName(call, result);
        break;
      case px::xlfRegister:
        registerFunction(call, result);
        break;
      case px::xlcMessage:
        showMessage(call, result);
        break;
      case px::xlFree:
        freeResults(call, count, operands);
        break;
      case px::xlAbort:
        answerAbort(call, result);
        break;
      default:
        call.status = xlhost::statusUnknownFunction;
        call.note = "function number " + std::to_string(function) + " is not offered by this host";
    }
  }
  // xlFree takes no result; every other callback's result is shown as the host left it.
  if (function != px::xlFree && result != nullptr && call.status == px::xlretSuccess) {
    call.hasResult = true;
    call.result = xlhost::readRecord(result);
  }

  s.log.push_back(call);
  // The listener gets the entry stored in the log, not the local record.
  if (s.listener) s.listener(s.log.back());
  return call.status;
}

}  // namespace

PONTIX_EXPORT int PONTIX_CALLBACK Excel4v(int function, px::XLOPER* result, int count, px::XLOPER** operands) {
  // An exception must not cross into the add-in, whose code may not be able to unwind it. A call
  // that ends this way before the log entry is made leaves no trace in the log.
  try {
    return dispatch(function, result, count, operands);
  } catch (...) {
    return xlhost::statusFailed;
  }
}

PONTIX_EXPORT int Excel4(int function, px::XLOPER* result, int count, ...) {
  // With a count out of range no variable argument is read, because reading more than were passed
  // is undefined and the array has room for maxOperands only.
  if (count < 0 || count > xlhost::maxOperands) return Excel4v(function, result, count, nullptr);
  px::XLOPER* operands[xlhost::maxOperands] = {};
  va_list list;
  va_start(list, count);
  for (int k = 0; k < count; ++k) operands[k] = va_arg(list, px::XLOPER*);
  va_end(list);
  return Excel4v(function, result, count, operands);
}
