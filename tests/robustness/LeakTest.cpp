// Thousands of results of every kind, each released as the host releases it,
// and the add-in opened and closed hundreds of times: the heap must not grow.
// The sanitizer build's leak checker also fails the program for anything lost.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "HeapInUse.h"
#include "HostSession.h"
#include "LoadedAddin.h"
#include "SessionState.h"

namespace {

using namespace pontix::v0_1_0;
using robustness::Column;
using robustness::LoadedAddin;

// Allocator caches and the first use of every path settle during the warm-up.
constexpr int warmUp = 200;
constexpr std::size_t allowedGrowth = 64 * 1024;

class Leaks : public ::testing::Test {
 protected:
  void SetUp() override { xlhost::setAddinPath(BRANTEL_ADDIN); }

  // The callback library keeps a log of every callback and every registration;
  // that is the host's memory, so it is emptied between measurements.
  static void forgetHostRecords() {
    auto& state = xlhost::detail::state();
    state.log.clear();
    state.registrations.clear();
    state.byName.clear();
  }

  const LoadedAddin& addin = LoadedAddin::instance();
};

TEST_F(Leaks, ResultsOfEveryKindAreReleased) {
  const Column model(robustness::standardModel);
  const Column settings({4, 8, 3, 0});
  const Column failing({4, 8, -1, 0});
  const std::string longName(300, 'x');
  XLOPER two{};
  two.xltype = xltypeInt;
  two.val.w = 2;
  XLOPER one{};
  one.xltype = xltypeNum;
  one.val.num = 1;

  // One of each: a table, a text, a text past 255 characters, an error value,
  // the add-in's name. All come back in the one result slot of this thread, so
  // each is read and released before the next call, as the host does.
  const auto check = [&](XLOPER* result, std::uint16_t expected, int k, int which) {
    ASSERT_EQ(result->xltype, expected) << "round " << k << ", call " << which;
    addin.release(result);
    if (expected != xltypeErr) {
      ASSERT_EQ(result->xltype, xltypeMissing) << "round " << k << ", call " << which;
    }
  };
  const auto round = [&](int k) {
    check(addin.price("Vanilla", &model.range, &settings.range, k % 2, 100, 0, 0, 0), xltypeMulti | xlbitDLLFree, k, 0);
    check(addin.price("Barrier", &model.range, &failing.range, 1, 100, 80, 120, 0), xltypeStr | xlbitDLLFree, k, 1);
    check(addin.price(longName.c_str(), &model.range, &settings.range, 1, 100, 0, 0, 0), xltypeStr | xlbitDLLFree, k,
          2);
    check(addin.managerInfo(&two), xltypeErr, k, 3);
    check(addin.managerInfo(&one), xltypeStr | xlbitDLLFree, k, 4);
  };

  for (int k = 0; k < warmUp; ++k) {
    round(k);
  }
  const std::size_t heapBefore = robustness::heapInUse();
  const std::size_t residentBefore = robustness::residentBytes();
  for (int k = 0; k < 3000; ++k) {
    round(k);
  }
  EXPECT_LE(robustness::heapInUse(), heapBefore + allowedGrowth) << "bytes in use before: " << heapBefore;
  if (robustness::residentSizeIsMeaningful) {
    EXPECT_LE(robustness::residentBytes(), residentBefore + 4 * allowedGrowth) << "resident before: " << residentBefore;
  }
}

TEST_F(Leaks, OpenCloseCyclesReleaseEverything) {
  const auto cycle = [&](int k) {
    EXPECT_EQ(addin.autoOpen(), 1);
    ASSERT_EQ(xlhost::registrations().size(), 6u) << "cycle " << k;
    std::set<std::string> procedures;
    for (const auto& registration : xlhost::registrations()) {
      procedures.insert(registration.procedure);
    }
    EXPECT_EQ(procedures, (std::set<std::string>{"X_Brantel", "X_BrantelPrice", "X_BrantelImpliedVol", "X_BrantelCalibrate",
                                                    "X_BrantelRisk", "X_BrantelQuoteVega"}));
    EXPECT_EQ(addin.autoClose(), 1);
    // Every callback result the add-in received went back through xlFree.
    ASSERT_EQ(xlhost::hostMemoryInUse(), 0u) << "cycle " << k;
    forgetHostRecords();
  };
  forgetHostRecords();
  for (int k = 0; k < warmUp; ++k) {
    cycle(k);
  }
  const std::size_t heapBefore = robustness::heapInUse();
  for (int k = 0; k < 500; ++k) {
    cycle(k);
  }
  // Once removing, each close shows and restores a status text as well.
  EXPECT_EQ(addin.autoRemove(), 1);
  for (int k = 0; k < 500; ++k) {
    cycle(k);
  }
  EXPECT_LE(robustness::heapInUse(), heapBefore + allowedGrowth) << "bytes in use before: " << heapBefore;
}

}  // namespace
