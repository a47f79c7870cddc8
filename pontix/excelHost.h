#pragma once
// The binding to the host: its two callbacks, the add-in's name, and the
// status-bar message that brackets a piece of work.

#include <string>
#include <utility>
#include <vector>

#include "pontix/hostInterface.h"
#include "pontix/visibility.h"
#include "pontix/xlOperand.h"

PONTIX_HIDDEN_BEGIN
namespace pontix::v0_1_0 {
namespace detail {

// One per process, made on first use by loading "XLCALL32.DLL" and finding
// Excel4 and Excel4v; never destroyed. A failed binding leaves no object, and
// the next instance() tries again.
class ExcelHost {
 public:
  static ExcelHost& instance();

  // True once a binding was made. Never makes one, so any thread may ask.
  static bool isBound() noexcept;

  // The callbacks found by the binding.
  static Excel4Function excel4() noexcept;
  static Excel4vFunction excel4v() noexcept;

  // Calls the host with the arguments as values (a logical, a text ...); the
  // result is released with xlFree. True when the host answers success.
  template <class... Arguments>
  bool call(int function, Arguments&&... arguments) {
    std::vector<xlOper4> list;
    list.reserve(sizeof...(Arguments));
    (list.emplace_back(std::forward<Arguments>(arguments)), ...);
    xlOper4 result;
    const bool success = callv(function, result, list);
    release(result);
    for (xlOper4& argument : list) {
      argument.reset();
    }
    return success;
  }

  // Excel4v with pointers to the list's values; true when the host answers success.
  bool callv(int function, xlOper4& result, std::vector<xlOper4>& list);

  // Hands what the host attached to a callback result back to it (xlFree),
  // then resets the value.
  void release(xlOper4& result);

  std::string name = "Generic Pontix Addin";

  // Gives the binding this name now, or, while there is none, the moment a
  // later instance() makes it.
  static void nameAddin(const char* addinName);

  ExcelHost(const ExcelHost&) = delete;
  ExcelHost& operator=(const ExcelHost&) = delete;

 private:
  ExcelHost();
  ~ExcelHost() = default;
};

}  // namespace detail

// Shows a text on the host's status bar for its lifetime.
class StatusMessage {
 public:
  explicit StatusMessage(const char* format, ...) PONTIX_PRINTF(2, 3);
  ~StatusMessage();

  StatusMessage(const StatusMessage&) = delete;
  StatusMessage& operator=(const StatusMessage&) = delete;
};

}  // namespace pontix::v0_1_0
PONTIX_HIDDEN_END
