#pragma once
// The built add-in loaded into the test process, as the host loads it, and the
// host records its worksheet calls take.

#include <dlfcn.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "pontix/hostInterface.h"

namespace robustness {

using pontix::v0_1_0::XLOPER;

struct LoadedAddin {
  using Price = XLOPER* (*)(const char*, const XLOPER*, const XLOPER*, std::int32_t, double, double, double, double);
  using Free = void (*)(XLOPER*);
  using Action = int (*)();
  using Info = XLOPER* (*)(XLOPER*);

  LoadedAddin() {
    handle = dlopen(BRANTEL_ADDIN, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      throw std::runtime_error(dlerror());
    }
    price = symbol<Price>("X_Brantel");
    autoFree = symbol<Free>("xlAutoFree");
    autoOpen = symbol<Action>("xlAutoOpen");
    autoClose = symbol<Action>("xlAutoClose");
    autoRemove = symbol<Action>("xlAutoRemove");
    managerInfo = symbol<Info>("xlAddInManagerInfo");
  }

  // Loaded once per process and never unloaded, like the host does.
  static LoadedAddin& instance() {
    static LoadedAddin addin;
    return addin;
  }

  template <class F>
  F symbol(const char* name) const {
    void* address = dlsym(handle, name);
    if (address == nullptr) {
      throw std::runtime_error(std::string("missing export ") + name);
    }
    return reinterpret_cast<F>(address);
  }

  // The host releases a result through xlAutoFree only when it carries xlbitDLLFree.
  void release(XLOPER* result) const {
    if ((result->xltype & pontix::v0_1_0::xlbitDLLFree) != 0) {
      autoFree(result);
    }
  }

  void* handle = nullptr;
  Price price = nullptr;
  Free autoFree = nullptr;
  Action autoOpen = nullptr;
  Action autoClose = nullptr;
  Action autoRemove = nullptr;
  Info managerInfo = nullptr;
};

// A vertical range of numbers, as the host passes one.
struct Column {
  explicit Column(const std::vector<double>& values) : cells(values.size()) {
    for (std::size_t k = 0; k < values.size(); ++k) {
      cells[k].xltype = pontix::v0_1_0::xltypeNum;
      cells[k].val.num = values[k];
    }
    range.xltype = pontix::v0_1_0::xltypeMulti;
    range.val.array.lparray = cells.data();
    range.val.array.rows = static_cast<std::uint16_t>(values.size());
    range.val.array.columns = 1;
  }
  Column(const Column&) = delete;
  Column& operator=(const Column&) = delete;

  std::vector<XLOPER> cells;
  XLOPER range{};
};

inline std::string textOf(const XLOPER& value) {
  const auto* counted = reinterpret_cast<const unsigned char*>(value.val.str);
  return std::string(value.val.str + 1, counted[0]);
}

inline const std::vector<double> standardModel = {100, 0.05, 0, 1, 2, 0.04, 0.3, -0.7, 0.04};

}  // namespace robustness
