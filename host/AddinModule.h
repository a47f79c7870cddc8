#pragma once
// The add-in as the host sees it: a loaded library and its entry points.

#include "HostValue.h"

#include <stdexcept>
#include <string>

namespace xlhost {

class LoadError : public std::runtime_error {
 public:
  explicit LoadError(const std::string& what, bool noSuchFile = false)
      : std::runtime_error(what), noSuchFile_(noSuchFile) {}
  // The path names no file: perhaps the command line gives something else first.
  bool noSuchFile() const { return noSuchFile_; }

 private:
  bool noSuchFile_;
};

class AddinModule {
 public:
  // Loads the library at path; the add-in's path becomes its full path.
  explicit AddinModule(const std::string& path);
  // The library stays loaded: an add-in may keep objects until the process ends.

  const std::string& fullPath() const { return fullPath_; }

  int autoOpen() const { return autoOpen_(); }
  bool hasAutoClose() const { return autoClose_ != nullptr; }
  int autoClose() const { return autoClose_(); }
  bool hasAutoRemove() const { return autoRemove_ != nullptr; }
  int autoRemove() const { return autoRemove_(); }
  bool hasAutoFree() const { return autoFree_ != nullptr; }
  void autoFree(XLOPER* record) const { autoFree_(record); }
  bool hasManagerInfo() const { return managerInfo_ != nullptr; }
  XLOPER* managerInfo(XLOPER* action) const { return managerInfo_(action); }

 private:
  std::string fullPath_;
  void* handle_ = nullptr;
  int (*autoOpen_)() = nullptr;
  int (*autoClose_)() = nullptr;
  int (*autoRemove_)() = nullptr;
  void (*autoFree_)(XLOPER*) = nullptr;
  XLOPER* (*managerInfo_)(XLOPER*) = nullptr;
};

}  // namespace xlhost
