/*
 * Checks the Windows module and console functions from platform/WindowsApi.h on a system with
 * dlfcn. Lookups concern a library the program already holds, and names that match nothing give
 * null.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>

#include "FakeHost.h"
#include "platform/WindowsApi.h"

namespace {

// This program holds libXLCALL32.so, the recording host.
TEST(LoadLibraryA, FindsAHeldModuleByItsNameInAnyCase) {
  for (const char* name : {"XLCALL32.DLL", "xlcall32.dll", "XlCall32.Dll", "XLCALL32"}) {
    HMODULE module = LoadLibraryA(name);
    ASSERT_NE(module, nullptr) << name;
    // Equal addresses show that the handle leads to the very library this program is linked with.
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(module, "Excel4v")), reinterpret_cast<void*>(&Excel4v)) << name;
  }
}

TEST(LoadLibraryA, FindsNothingUnderAnotherName) {
  // Near misses: neither the "lib" of the file name nor a doubled ending is accepted.
  for (const char* name : {"XLCALL3.DLL", "XLCALL32.DLL.DLL", "LIBXLCALL32.DLL", "OTHER.DLL", "", ".dll"}) {
    EXPECT_EQ(LoadLibraryA(name), nullptr) << name;
  }
  EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
}

TEST(GetProcAddress, GivesNullForAnUnknownSymbolOrModule) {
  HMODULE module = LoadLibraryA("XLCALL32.DLL");
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(GetProcAddress(module, "Excel5"), nullptr);
  EXPECT_EQ(GetProcAddress(nullptr, "Excel4"), nullptr);
}

TEST(Console, StandardErrorIsTheProcesssOwn) {
  EXPECT_NE(AllocConsole(), 0);
  // The handle is simply the descriptor number of standard error, 2.
  EXPECT_EQ(GetStdHandle(STD_ERROR_HANDLE), reinterpret_cast<HANDLE>(std::intptr_t{2}));
  EXPECT_EQ(GetStdHandle(static_cast<DWORD>(-10)), INVALID_HANDLE_VALUE);
}

}  // namespace
