// Several threads pricing at once, each through its own result slot, must give
// exactly the tables one thread gives. The ThreadSanitizer build runs it too.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "LoadedAddin.h"
#include "support/OnThreads.h"
#include "support/ThreadOutcomes.h"

namespace {

using namespace pontix::v0_1_0;
using robustness::Column;
using robustness::LoadedAddin;

// The arguments of one worksheet call; the settings are kept as plain numbers, and priceOnce
// builds its own range from them on every call.
struct Case {
  const char* product;
  std::vector<double> settings;
  std::int32_t callPut;
  double strike, lower, upper, rebate;
};

// The set covers solver settings 0, 1 and 2. The text case must stay last, because the test
// expects a table first and a text at the back.
const std::vector<Case> cases = {
    {"Vanilla", {6, 12, 6, 0}, 1, 100, 0, 0, 0},  {"Vanilla", {6, 12, 6, 1}, 0, 95, 0, 0, 0},
    {"Barrier", {6, 12, 6, 2}, 1, 100, 80, 120, 0.5}, {"DNT", {6, 12, 6, 0}, 1, 100, 80, 120, 0},
    {"Nope", {6, 12, 6, 0}, 1, 100, 0, 0, 0},  // a text result among the tables
};

// The cell's content as bytes: the code, and every number's bits or the text.
struct Outcome {
  std::uint16_t type = 0;
  std::vector<double> numbers;
  std::string text;
  // Kept as an address only and left out of operator==, since equal results from different threads
  // sit in different slots.
  const XLOPER* slot = nullptr;

  // Comparing bits makes identical NaNs equal and tells 0.0 from -0.0. The empty check keeps
  // memcmp away from a data pointer that may be null.
  bool operator==(const Outcome& other) const {
    return type == other.type && text == other.text && numbers.size() == other.numbers.size() &&
           (numbers.empty() || std::memcmp(numbers.data(), other.numbers.data(), numbers.size() * sizeof(double)) == 0);
  }
};

Outcome priceOnce(const Case& c) {
  const LoadedAddin& addin = LoadedAddin::instance();
  // Both columns must outlive the call, which gets pointers to their ranges.
  const Column model(robustness::standardModel);
  const Column settings(c.settings);
  XLOPER* result = addin.price(c.product, &model.range, &settings.range, c.callPut, c.strike, c.lower, c.upper,
                               c.rebate);
  Outcome outcome;
  outcome.type = result->xltype;
  outcome.slot = result;
  if (result->xltype == (xltypeMulti | xlbitDLLFree)) {
    const std::size_t count = std::size_t{result->val.array.rows} * result->val.array.columns;
    for (std::size_t k = 0; k < count; ++k) {
      // A cell that is not a number is stored as -1e300, so a change of cell type shows up as a
      // difference.
      outcome.numbers.push_back(result->val.array.lparray[k].xltype == xltypeNum ? result->val.array.lparray[k].val.num
                                                                                 : -1e300);
    }
  } else if (result->xltype == (xltypeStr | xlbitDLLFree)) {
    outcome.text = robustness::textOf(*result);
  }
  // Everything needed has been copied by now; the result must not be read after its release.
  addin.release(result);
  return outcome;
}

TEST(Concurrency, ThreadsPricingAtOnceGiveTheTablesOfOneThread) {
  // Priced on this thread before any other starts, so the reference is free of concurrency.
  std::vector<Outcome> reference;
  for (const Case& c : cases) {
    reference.push_back(priceOnce(c));
    ASSERT_NE(reference.back().type, xltypeErr);
  }
  // Makes sure that both the table and the text branch of priceOnce are exercised.
  ASSERT_EQ(reference[0].type, xltypeMulti | xlbitDLLFree);
  ASSERT_EQ(reference.back().type, xltypeStr | xlbitDLLFree);

  constexpr int threads = 4;
  constexpr int rounds = 3;
  const std::vector<std::vector<Outcome>> seen = test_support::onThreads(cases, threads, rounds, priceOnce);

  test_support::expectReferenceOutcomesInOwnSlots(seen, reference, cases, rounds);
}

}  // namespace
