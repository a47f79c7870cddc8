#include "AddinModule.h"

#include "HostSession.h"

#include <dlfcn.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace xlhost {

namespace {

template <class F>
F entry(void* handle, const char* name) {
  return reinterpret_cast<F>(dlsym(handle, name));
}

}  // namespace

AddinModule::AddinModule(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) throw LoadError("cannot open the add-in \"" + path + "\": " + std::strerror(errno));
  fullPath_ = resolved.get();
  setAddinPath(fullPath_);  // before loading: the add-in may ask for it while it initialises
  handle_ = dlopen(fullPath_.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* why = dlerror();
    throw LoadError("cannot load the add-in \"" + path + "\": " + (why != nullptr ? why : "unknown reason"));
  }
  autoOpen_ = entry<int (*)()>(handle_, "xlAutoOpen");
  if (autoOpen_ == nullptr) throw LoadError("\"" + path + "\" is not an add-in: it exports no xlAutoOpen");
  autoClose_ = entry<int (*)()>(handle_, "xlAutoClose");
  autoRemove_ = entry<int (*)()>(handle_, "xlAutoRemove");
  autoFree_ = entry<void (*)(XLOPER*)>(handle_, "xlAutoFree");
  managerInfo_ = entry<XLOPER* (*)(XLOPER*)>(handle_, "xlAddInManagerInfo");
}

}  // namespace xlhost
