#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <set>
#include <vector>

namespace test_support {

// What onThreads saw, checked against one thread's reference outcomes: each
// call equals the reference of its case, and each thread used one result slot
// of its own, other than the reference thread's.
template <class Outcome, class Case>
void expectReferenceOutcomesInOwnSlots(const std::vector<std::vector<Outcome>>& seen,
                                       const std::vector<Outcome>& reference, const std::vector<Case>& cases,
                                       int rounds) {
  std::set<const void*> slots;
  const auto threads = seen.size();
  for (std::size_t t = 0; t < threads; ++t) {
    ASSERT_EQ(seen[t].size(), static_cast<std::size_t>(rounds) * cases.size());
    for (std::size_t n = 0; n < seen[t].size(); ++n) {
      const std::size_t k = (n % cases.size() + t) % cases.size();
      EXPECT_TRUE(seen[t][n] == reference[k]) << "thread " << t << ", call " << n << ", " << cases[k].product;
      // One slot per thread, the same for all its calls.
      EXPECT_EQ(seen[t][n].slot, seen[t][0].slot) << "thread " << t;
    }
    slots.insert(seen[t][0].slot);
  }
  slots.insert(reference[0].slot);
  EXPECT_EQ(slots.size(), threads + 1);
}

}  // namespace test_support
