#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

#include "platform/WindowsApi.h"
#include "pontix/pontix.h"

using namespace pontix::v0_1_0;

// This program loads no host library: the binding made while it loaded failed,
// and so does every later one, until a test process loads one itself.
PONTIX_ADDIN("Pontix Test Addin");

namespace {

xlOper4* answer(double) { return resultSlot(); }
const FunctionRegistrar registrar("X_Answer", &answer, "");

std::string bindingFailure() {
  try {
    detail::ExcelHost::instance();
  } catch (const xlException& failure) {
    return failure.what();
  }
  return "bound";
}

std::string expectedFailure(const char* message) {
  return std::string("[pontix::v0_1_0::detail::ExcelHost::ExcelHost]: ") + message + "\n";
}

bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST(NoHost, TheLibraryLoadedAndTheRegistryExists) {
  const FunctionInfo* entry = FunctionRegistry::instance().find("X_Answer");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->typeText, "PB");
}

TEST(NoHost, EveryBindingAttemptFailsWithTheLoadMessage) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    const std::string failure = bindingFailure();
    EXPECT_TRUE(endsWith(failure, expectedFailure("Failed to load XLCALL32.DLL"))) << failure;
    EXPECT_EQ(failure.rfind("excelHost.cpp(", 0), 0u) << failure;
  }
  EXPECT_EQ(LoadLibraryA("XLCALL32.DLL"), nullptr);
}

TEST(NoHost, EntryPointsSwallowTheFailure) {
  EXPECT_EQ(xlAutoOpen(), 1);
  EXPECT_EQ(xlAutoRemove(), 1);
  EXPECT_EQ(xlAutoClose(), 1);
  xlOper4 one(1.0);
  XLOPER* info = xlAddInManagerInfo(&one);
  EXPECT_EQ(info->xltype, xltypeErr);
  EXPECT_EQ(info->val.err, xlerrValue);
  xlOper4 text("kept until freed");
  xlAutoFree(&text);
  EXPECT_EQ(text.xltype, xltypeMissing);
}

TEST(NoHost, NoStopIsRequestedWithoutABinding) { EXPECT_FALSE(abortRequested()); }

TEST(NoHost, AStatusMessageRaisesTheFailure) {
  try {
    const StatusMessage message("%s", "never shown");
    FAIL() << "shown without a host";
  } catch (const xlException& failure) {
    EXPECT_TRUE(endsWith(failure.what(), expectedFailure("Failed to load XLCALL32.DLL")));
  }
}

// Each in a child process of its own: a loaded library stays loaded.
TEST(NoHostDeathTest, AHostLibraryWithoutExcel4IsRefused) {
  EXPECT_EXIT(
      {
        if (dlopen(ONLY_EXCEL4V_HOST, RTLD_NOW) == nullptr) {
          std::exit(2);
        }
        const bool refused = endsWith(bindingFailure(), expectedFailure("Failed to get Excel4 function address"));
        std::exit(refused ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(NoHostDeathTest, AHostLibraryWithoutExcel4vIsRefused) {
  EXPECT_EXIT(
      {
        if (dlopen(ONLY_EXCEL4_HOST, RTLD_NOW) == nullptr) {
          std::exit(2);
        }
        const bool refused = endsWith(bindingFailure(), expectedFailure("Failed to get Excel4v function address"));
        // Its Excel4 says the user asked to stop; without a binding that is not asked.
        std::exit(refused && !abortRequested() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// A host library loaded after the failure is bound at the next attempt, and
// the binding still carries the add-in's name.
TEST(NoHostDeathTest, ALaterBindingSucceedsWithTheAddinsName) {
  EXPECT_EXIT(
      {
        if (dlopen(FULL_HOST, RTLD_NOW) == nullptr) {
          std::exit(2);
        }
        if (bindingFailure() != "bound") {
          std::exit(3);
        }
        xlOper4 one(1.0);
        const auto* info = static_cast<xlOper4*>(xlAddInManagerInfo(&one));
        const bool named = info->xltype == 0x4002 && info->castValue<std::string>() == "Pontix Test Addin";
        xlAutoFree(const_cast<xlOper4*>(info));
        std::exit(named && xlAutoOpen() == 1 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
