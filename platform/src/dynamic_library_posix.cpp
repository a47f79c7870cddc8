// Stand-ins for the module calls: a module is one of the shared objects the
// process already holds, found the way the Windows loader matches a module name.
#include "platform/WindowsApi.h"

#include "platform/CaseFolding.h"
#include "platform/PathText.h"

#include <dlfcn.h>
#include <link.h>

#include <cctype>
#include <string>
#include <string_view>

namespace {

// "XLCALL32.DLL" and "xlcall32" both name the module "xlcall32".
std::string requestedModule(std::string_view name) {
  std::string module = platform::lowerCase(platform::baseName(name));
  constexpr std::string_view dll = ".dll";
  if (module.size() > dll.size() && module.ends_with(dll)) {
    module.resize(module.size() - dll.size());
  }
  return module;
}

// "/opt/host/libXLCALL32.so.1" names the module "xlcall32".
std::string loadedModule(std::string_view path) {
  std::string_view name = platform::baseName(path);
  if (name.starts_with("lib")) {
    name.remove_prefix(3);
  }
  for (auto so = name.find(".so"); so != std::string_view::npos; so = name.find(".so", so + 1)) {
    const auto end = so + 3;
    if (end == name.size() || name[end] == '.') {
      name = name.substr(0, so);
      break;
    }
  }
  return platform::lowerCase(name);
}

struct Search {
  std::string module;
  std::string path;
};

int matchModule(dl_phdr_info* info, size_t, void* data) {
  auto* search = static_cast<Search*>(data);
  if (info->dlpi_name == nullptr || info->dlpi_name[0] == '\0') {
    return 0;  // the main program
  }
  if (loadedModule(info->dlpi_name) != search->module) {
    return 0;
  }
  search->path = info->dlpi_name;
  return 1;
}

}  // namespace

extern "C" HMODULE LoadLibraryA(const char* name) {
  if (name == nullptr || name[0] == '\0') {
    return nullptr;
  }
  Search search{requestedModule(name), {}};
  if (search.module.empty() || dl_iterate_phdr(matchModule, &search) == 0) {
    return nullptr;
  }
  // Takes a reference on the module already mapped; never maps a new one.
  return dlopen(search.path.c_str(), RTLD_NOW | RTLD_NOLOAD);
}

extern "C" FARPROC GetProcAddress(HMODULE module, const char* name) {
  if (module == nullptr || name == nullptr) {
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(dlsym(module, name));
}
