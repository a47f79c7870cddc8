// Registers every function of the registry with the host.
#include "pontix/excelHost.h"
#include "pontix/functionRegistry.h"
#include "pontix/registration.h"

namespace pontix::v0_1_0::detail {

namespace {

// A value the host fills in a callback, handed back to it with xlFree on
// every way out.
struct HostResult {
  xlOper4 value;

  HostResult() = default;
  HostResult(const HostResult&) = delete;
  HostResult& operator=(const HostResult&) = delete;
  ~HostResult() {
    try {
      ExcelHost::instance().release(value);
    } catch (...) {
      // The binding exists: whoever made this value called the host already.
    }
  }
};

}  // namespace

void registerFunctions() {
  const StatusMessage status("ExcelHost: Attaching");
  ExcelHost& host = ExcelHost::instance();

  HostResult path;
  ExcelHost::excel4()(xlGetName, &path.value, 0);

  const FunctionRegistry& registry = FunctionRegistry::instance();
  std::vector<xlOper4> arguments;
  for (const auto& [key, info] : registry) {
    arguments.clear();
    arguments.reserve(10 + info.argumentHelp.size());
    arguments.push_back(path.value);
    arguments.emplace_back(key);
    arguments.emplace_back(info.typeText);
    arguments.emplace_back(info.name);
    arguments.emplace_back(info.argumentNames);
    arguments.emplace_back();  // macro type
    arguments.emplace_back(host.name);
    arguments.emplace_back();  // shortcut
    arguments.emplace_back();  // help topic
    arguments.emplace_back(info.description);
    for (std::size_t k = 0; k < info.argumentHelp.size(); ++k) {
      if (k + 1 == info.argumentHelp.size()) {
        arguments.emplace_back(info.argumentHelp[k] + ". ");
      } else {
        arguments.emplace_back(info.argumentHelp[k]);
      }
    }
    // A refused registration is passed over; the next function follows.
    HostResult result;
    host.callv(xlfRegister, result.value, arguments);
  }
}

}  // namespace pontix::v0_1_0::detail
