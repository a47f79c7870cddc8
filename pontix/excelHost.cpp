// The binding to the host's callback library, and the calls made through it.
#include <atomic>
#include <cstdarg>

#include "platform/WindowsApi.h"
#include "pontix/excelHost.h"

namespace pontix::v0_1_0 {
namespace detail {

namespace {

// Process-wide; each callback is kept the moment it is found. The library's
// handle is not kept: it is never unloaded.
Excel4Function excel4Callback = nullptr;
Excel4vFunction excel4vCallback = nullptr;
// Published last, so that a thread that sees the binding sees its callbacks.
std::atomic<ExcelHost*> host = nullptr;
const char* nameForLaterBinding = nullptr;

template <class Function>
Function procedureAs(FARPROC address) {
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(address));
}

}  // namespace

ExcelHost::ExcelHost() {
  constexpr const char* function = "pontix::v0_1_0::detail::ExcelHost::ExcelHost";
  HMODULE library = LoadLibraryA("XLCALL32.DLL");
  if (library == nullptr) {
    PONTIX_RAISE(function, "Failed to load XLCALL32.DLL");
  }
  excel4Callback = procedureAs<Excel4Function>(GetProcAddress(library, "Excel4"));
  if (excel4Callback == nullptr) {
    PONTIX_RAISE(function, "Failed to get Excel4 function address");
  }
  excel4vCallback = procedureAs<Excel4vFunction>(GetProcAddress(library, "Excel4v"));
  if (excel4vCallback == nullptr) {
    PONTIX_RAISE(function, "Failed to get Excel4v function address");
  }
}

// Kept only once all of it succeeded; never destroyed.
ExcelHost& ExcelHost::instance() {
  ExcelHost* bound = host.load(std::memory_order_acquire);
  if (bound == nullptr) {
    bound = new ExcelHost();
    if (nameForLaterBinding != nullptr) {
      bound->name = nameForLaterBinding;
    }
    host.store(bound, std::memory_order_release);
  }
  return *bound;
}

bool ExcelHost::isBound() noexcept { return host.load(std::memory_order_acquire) != nullptr; }

void ExcelHost::nameAddin(const char* addinName) {
  if (ExcelHost* bound = host.load(std::memory_order_acquire); bound != nullptr) {
    bound->name = addinName;
  } else {
    nameForLaterBinding = addinName;
  }
}

Excel4Function ExcelHost::excel4() noexcept { return excel4Callback; }

Excel4vFunction ExcelHost::excel4v() noexcept { return excel4vCallback; }

bool ExcelHost::callv(int function, xlOper4& result, std::vector<xlOper4>& list) {
  std::vector<XLOPER*> pointers;
  pointers.reserve(list.size());
  for (xlOper4& value : list) {
    pointers.push_back(&value);
  }
  result.reset();
  return excel4vCallback(function, &result, static_cast<int>(pointers.size()), pointers.data()) == xlretSuccess;
}

// The host takes back what it attached; nothing in the value is the kit's.
void ExcelHost::release(xlOper4& result) {
  excel4Callback(xlFree, nullptr, 1, static_cast<XLOPER*>(&result));
  static_cast<XLOPER&>(result) = xlOper4();
}

}  // namespace detail

StatusMessage::StatusMessage(const char* format, ...) {
  std::va_list values;
  va_start(values, format);
  std::string text;
  try {
    text = formatTextV(format, values);
    va_end(values);
  } catch (...) {
    va_end(values);
    throw;
  }
  detail::ExcelHost::instance().call(xlcMessage, true, text);
}

StatusMessage::~StatusMessage() {
  try {
    detail::ExcelHost::instance().call(xlcMessage, false, "");
  } catch (...) {
    // Restoring the status bar is not worth a failure of the caller.
  }
}

}  // namespace pontix::v0_1_0
