#pragma once
// The system's dynamic loader as the host uses it: dlopen on POSIX systems,
// LoadLibrary on Windows. Libraries are never unloaded.

#include <string>

namespace xlhost::library {

// The absolute form of a path to an existing file, or empty with why set.
std::string fullPath(const std::string& path, std::string& why);

// The library at path, loaded with its symbols bound now; the one the process
// holds already when it is loaded. Null, with why set, when it cannot be loaded,
// also when its file is damaged (see LibraryFile.h): that is checked before loading.
void* open(const std::string& path, std::string& why);

// The address of an exported symbol, or null.
void* symbol(void* library, const char* name);

}  // namespace xlhost::library
