// X_BrantelPrice as a host's multi-threaded recalculation calls it: several
// threads at once, each with its own result slot, asking the host between time
// steps whether to stop. The host here is StopHost, which threads may call at once.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "HostRecords.h"
#include "StopHost.h"
#include "support/OnThreads.h"
#include "support/ThreadOutcomes.h"
#include "platform/CaseFolding.h"

namespace {

using namespace addintest;
using namespace pontix::v0_1_0;

using AutoFree = void (*)(XLOPER*);

// Loaded once, after StopHost, so that the add-in binds to it.
struct Addin {
  Addin() {
    void* handle = dlopen(BRANTEL_ADDIN, RTLD_NOW | RTLD_LOCAL);
    if (handle != nullptr) {
      price = reinterpret_cast<XBrantelPrice>(dlsym(handle, "X_BrantelPrice"));
      autoFree = reinterpret_cast<AutoFree>(dlsym(handle, "xlAutoFree"));
    }
  }
  static const Addin& instance() {
    static const Addin addin;
    return addin;
  }
  XBrantelPrice price = nullptr;
  AutoFree autoFree = nullptr;
};

struct Case {
  const char* product;
  std::vector<double> accuracy;  // empty: omitted
  std::int32_t callPut;
  double strike, lower, upper, rebate;
};

const std::vector<Case> cases = {
    {"Vanilla", {10, 30, 10}, 1, 100, 0, 0, 0},      {"Vanilla", {12, 24, 12}, 0, 95, 0, 0, 0},
    {"Barrier", {10, 30, 10}, 1, 100, 80, 120, 0.5}, {"DNT", {10, 30, 10}, 1, 100, 80, 120, 0},
    {"Nope", {10, 30, 10}, 1, 100, 0, 0, 0},  // a text among the columns
};

// The cell's content as bytes: the code, every number's bits or the text.
struct Outcome {
  std::uint16_t type = 0;
  std::vector<double> numbers;
  std::string text;
  const XLOPER* slot = nullptr;

  bool operator==(const Outcome& other) const {
    return type == other.type && text == other.text && numbers.size() == other.numbers.size() &&
           (numbers.empty() ||
            std::memcmp(numbers.data(), other.numbers.data(), numbers.size() * sizeof(double)) == 0);
  }
};

Outcome priceOnce(const Case& c) {
  const Addin& addin = Addin::instance();
  const Column model(standardModel);
  const Column accuracy(c.accuracy);
  const XLOPER missing = ofType(xltypeMissing);
  const PriceTerms terms(c.product, c.callPut, c.strike, c.lower, c.upper, c.rebate);
  XLOPER* result = terms.call(addin.price, &model.record, c.accuracy.empty() ? &missing : &accuracy.record);
  Outcome outcome;
  outcome.type = result->xltype;
  outcome.slot = result;
  if (result->xltype == (xltypeMulti | xlbitDLLFree)) {
    const std::size_t count = std::size_t{result->val.array.rows} * result->val.array.columns;
    for (std::size_t k = 0; k < count; ++k) {
      const XLOPER& cell = result->val.array.lparray[k];
      outcome.numbers.push_back(cell.xltype == xltypeNum ? cell.val.num : -1e300);
    }
  } else if (result->xltype == (xltypeStr | xlbitDLLFree)) {
    outcome.text = textOf(*result);
  }
  if ((result->xltype & xlbitDLLFree) != 0) {
    addin.autoFree(result);
  }
  return outcome;
}

class PriceWithGreeks : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(Addin::instance().price, nullptr) << dlerror();
    ASSERT_NE(Addin::instance().autoFree, nullptr);
    stophost::answerStop(false);
  }
  void TearDown() override { stophost::answerStop(false); }
};

TEST_F(PriceWithGreeks, ThreadsPricingAtOnceGiveTheColumnsOfOneThread) {
  std::vector<Outcome> reference;
  for (const Case& c : cases) {
    reference.push_back(priceOnce(c));
  }
  for (std::size_t k = 0; k + 1 < cases.size(); ++k) {
    ASSERT_EQ(reference[k].type, xltypeMulti | xlbitDLLFree) << cases[k].product << ": " << reference[k].text;
    ASSERT_EQ(reference[k].numbers.size(), 6u);
  }
  ASSERT_EQ(reference.back().type, xltypeStr | xlbitDLLFree);

  constexpr int threads = 4;
  constexpr int rounds = 3;
  const long queriesBefore = stophost::queries();
  const std::vector<std::vector<Outcome>> seen = test_support::onThreads(cases, threads, rounds, priceOnce);
  // Every pricing on every thread asked the host.
  EXPECT_GE(stophost::queries() - queriesBefore, threads * rounds * static_cast<long>(cases.size() - 1));

  test_support::expectReferenceOutcomesInOwnSlots(seen, reference, cases, rounds);
}

TEST_F(PriceWithGreeks, AsksTheHostBetweenTimeStepsAndStopsWhenTold) {
  const Case& vanilla = cases[0];
  long before = stophost::queries();
  const Outcome priced = priceOnce(vanilla);
  ASSERT_EQ(priced.type, xltypeMulti | xlbitDLLFree) << priced.text;
  // Ten time steps: asked more than once.
  EXPECT_GE(stophost::queries() - before, 2);

  stophost::answerStop(true);
  before = stophost::queries();
  const Outcome stopped = priceOnce(vanilla);
  EXPECT_GE(stophost::queries() - before, 1);
  ASSERT_EQ(stopped.type, xltypeStr | xlbitDLLFree);
  const std::string lower = platform::lowerCase(stopped.text);
  EXPECT_NE(lower.find("interrupt"), std::string::npos) << stopped.text;

  // The request does not outlive its answer: the next pricing runs to its end.
  stophost::answerStop(false);
  EXPECT_TRUE(priceOnce(vanilla) == priced);
}

}  // namespace
