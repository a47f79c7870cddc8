// The process's one function registry.
#include "pontix/functionRegistry.h"

namespace pontix::v0_1_0 {

// Never destroyed: the host may open the add-in again until the process ends.
FunctionRegistry& FunctionRegistry::instance() {
  static FunctionRegistry* const registry = new FunctionRegistry();
  return *registry;
}

void FunctionRegistry::enter(const std::string& key, FunctionInfo info) {
  FunctionInfo& entry = entries_[key];
  entry.name = std::move(info.name);
  entry.typeText = std::move(info.typeText);
  entry.description = std::move(info.description);
  entry.argumentTypes = std::move(info.argumentTypes);
  entry.argumentHelp = std::move(info.argumentHelp);
  entry.argumentNames = std::move(info.argumentNames);
}

const FunctionInfo* FunctionRegistry::find(const std::string& key) const {
  const auto entry = entries_.find(key);
  return entry == entries_.end() ? nullptr : &entry->second;
}

}  // namespace pontix::v0_1_0
