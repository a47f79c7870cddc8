/*
 * Loads an add-in library and looks up its entry points by name, so that the class's inline
 * methods can call straight through the stored pointers.
 */
#include "AddinModule.h"

#include "HostSession.h"
#include "LoadedLibrary.h"

namespace xlhost {

namespace {

template <class F>
F entry(void* handle, const char* name) {
  return reinterpret_cast<F>(library::symbol(handle, name));
}

}  // namespace

AddinModule::AddinModule(const std::string& path) {
  std::string why;
  fullPath_ = library::fullPath(path, why);
  if (fullPath_.empty()) throw LoadError("cannot open the add-in \"" + path + "\": " + why, true);
  setAddinPath(fullPath_);  // before loading: the add-in may ask for it while it initialises
  handle_ = library::open(fullPath_, why);
  if (handle_ == nullptr) throw LoadError("cannot load the add-in \"" + path + "\": " + why);
  autoOpen_ = entry<int (*)()>(handle_, "xlAutoOpen");
  if (autoOpen_ == nullptr) throw LoadError("\"" + path + "\" is not an add-in: it exports no xlAutoOpen");
  // These four are optional: a name the library does not export leaves a null pointer, so a caller
  // must ask the matching has method before calling.
  autoClose_ = entry<int (*)()>(handle_, "xlAutoClose");
  autoRemove_ = entry<int (*)()>(handle_, "xlAutoRemove");
  autoFree_ = entry<void (*)(XLOPER*)>(handle_, "xlAutoFree");
  managerInfo_ = entry<XLOPER* (*)(XLOPER*)>(handle_, "xlAddInManagerInfo");
}

}  // namespace xlhost
