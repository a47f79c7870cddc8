/*
 * Resolves paths, loads libraries and looks up symbols through the system's loader, with one set
 * of functions for Windows and one for POSIX. open asks first whether the process already holds
 * the library, and only if not does it have fileProblem examine the file before loading it. A
 * failure comes back as an empty path or a null pointer with the reason in why, while symbol gives
 * just null.
 */
#include "LoadedLibrary.h"

#include "LibraryFile.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace xlhost::library {

#ifdef _WIN32

namespace {

std::string lastErrorText() {
  // Read before anything else, since later system calls may overwrite it.
  const DWORD code = GetLastError();
  char* text = nullptr;
  const DWORD length =
      FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message = length > 0 && text != nullptr ? std::string(text, length) : "error " + std::to_string(code);
  if (text != nullptr) LocalFree(text);
  // System messages end in a line break, which would split the message this text is put into.
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
    message.pop_back();
  return message;
}

}  // namespace

std::string fullPath(const std::string& path, std::string& why) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    why = lastErrorText();
    return {};
  }
  // With no buffer the call returns the size including the closing null; with one it returns the
  // length without it. For a path of 8 characters needed is 9 and written 8, so written >= needed
  // means failure.
  const DWORD needed = GetFullPathNameA(path.c_str(), 0, nullptr, nullptr);
  std::string full(needed, '\0');
  const DWORD written = needed == 0 ? 0 : GetFullPathNameA(path.c_str(), needed, full.data(), nullptr);
  if (written == 0 || written >= needed) {
    why = lastErrorText();
    return {};
  }
  full.resize(written);
  return full;
}

void* open(const std::string& path, std::string& why) {
  HMODULE module = GetModuleHandleA(path.c_str());
  if (module != nullptr) return reinterpret_cast<void*>(module);
  // why doubles as the check's result, so it is empty when loading starts.
  if (why = fileProblem(path); !why.empty()) return nullptr;
  module = LoadLibraryA(path.c_str());
  if (module == nullptr) why = lastErrorText();
  return reinterpret_cast<void*>(module);
}

void* symbol(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

#else

std::string fullPath(const std::string& path, std::string& why) {
  // Given a null buffer, realpath allocates the result with malloc, so it must be released with
  // free.
  std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) {
    why = std::strerror(errno);
    return {};
  }
  return resolved.get();
}

void* open(const std::string& path, std::string& why) {
  // RTLD_NOLOAD gives a handle only for a library already in the process; its file on disk is then
  // not examined.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle != nullptr) return handle;
  if (why = fileProblem(path); !why.empty()) return nullptr;
  // RTLD_NOW makes an unresolved function fail here instead of at its first call, and RTLD_LOCAL
  // keeps the library's symbols from serving libraries loaded later.
  handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* error = dlerror();
    why = error != nullptr ? error : "unknown reason";
  }
  return handle;
}

void* symbol(void* library, const char* name) { return dlsym(library, name); }

#endif

}  // namespace xlhost::library
