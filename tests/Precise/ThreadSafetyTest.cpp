// Pricings on many threads at once give the same bits as on one.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "Precise/PrecisePricer.h"
#include "PreciseTestSupport.h"

namespace Tarvik {
namespace {

// 64 cells: four contracts on sixteen models; small fixed grids keep it quick
// under the thread sanitizer, and the adaptive path is priced for a few.
std::vector<PricingCase> cells() {
  std::vector<PricingCase> result;
  const Contract contracts[] = {Contract::call, Contract::put, Contract::knockOutCall, Contract::noTouch};
  for (int m = 0; m < 16; ++m) {
    // Over m = 0 to 15 the spot runs from 90 to 112.5, inside the barriers 75 and 125 below, so no
    // barrier contract starts knocked out.
    const ModelCase model{
        90.0 + 1.5 * m,  0.03, 0.01, 0.5 + 0.1 * m, 1.5 + 0.1 * m, 0.04 + 0.002 * m, 0.3 + 0.02 * m, -0.7 + 0.05 * m,
        0.03 + 0.003 * m};
    for (const Contract c : contracts) {
      result.push_back(PricingCase{"cell", model, c, 100.0, 75.0, 125.0, 0.5});
    }
  }
  return result;
}

PriceAndGreeks priceCell(const PricingCase& c, std::size_t i) {
  AccuracyGoal goal;
  // Cells 0, 16, 32 and 48 are priced to a tolerance; the other 60 use the fixed grid.
  if (i % 16 == 0) {
    goal.tolerance = 1e-2;
  } else {
    goal.fixedGrid = true;
    goal.grid = GridSize{8, 24, 16};
  }
  const OwnedProduct product = productOf(c);
  return pricePrecise(product.get(), paramsOf(c.model), goal, StopQuery{}, 500000000);
}

// Comparing bytes is stricter than ==: 0.0 and -0.0 differ, while a NaN equals its own bit
// pattern. The doubles are copied into arrays so that no struct padding enters the comparison.
bool sameBits(const PriceAndGreeks& a, const PriceAndGreeks& b) {
  const double x[] = {a.price, a.delta, a.gamma, a.vega, a.theta, a.error};
  const double y[] = {b.price, b.delta, b.gamma, b.vega, b.theta, b.error};
  return std::memcmp(x, y, sizeof x) == 0 && a.grid.varianceIntervals == b.grid.varianceIntervals &&
         a.grid.logSpotIntervals == b.grid.logSpotIntervals && a.grid.timeSteps == b.grid.timeSteps;
}

TEST(PreciseThreads, EightThreadsGiveTheBitsOfOne) {
  const std::vector<PricingCase> all = cells();
  std::vector<PriceAndGreeks> alone(all.size());
  for (std::size_t i = 0; i < all.size(); ++i) {
    alone[i] = priceCell(all[i], i);
  }
  // Sized before the threads start, so no element moves while they write.
  std::vector<PriceAndGreeks> together(all.size());
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < 8; ++t) {
    // t is captured by value because the loop changes it while threads run. Thread t takes cells
    // t, t + 8, t + 16 and so on; no two threads write the same element, so no lock is needed.
    threads.emplace_back([&all, &together, t] {
      for (std::size_t i = t; i < all.size(); i += 8) {
        together[i] = priceCell(all[i], i);
      }
    });
  }
  // All threads must finish before together is read or goes out of scope.
  for (std::thread& t : threads) {
    t.join();
  }
  for (std::size_t i = 0; i < all.size(); ++i) {
    EXPECT_TRUE(sameBits(alone[i], together[i])) << "cell " << i;
    // Also rejects a NaN, which sameBits would accept if both runs produced it.
    EXPECT_GT(alone[i].price, 0.0) << "cell " << i;
  }
}

}  // namespace
}  // namespace Tarvik
