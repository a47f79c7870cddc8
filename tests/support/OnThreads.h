#pragma once

#include <cstddef>
#include <thread>
#include <vector>

namespace test_support {

// Prices every case `rounds` times on each of `threads` threads at once and
// returns what each thread saw, in its order. Each thread starts at another
// case, so that different cases overlap in time.
template <class Case, class Price>
auto onThreads(const std::vector<Case>& cases, int threads, int rounds, Price price) {
  using Outcome = decltype(price(cases.front()));
  std::vector<std::vector<Outcome>> seen(static_cast<std::size_t>(threads));
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([t, rounds, &cases, &seen, &price] {
      for (int r = 0; r < rounds; ++r) {
        for (std::size_t k = 0; k < cases.size(); ++k) {
          seen[static_cast<std::size_t>(t)].push_back(price(cases[(k + static_cast<std::size_t>(t)) % cases.size()]));
        }
      }
    });
  }
  for (std::thread& worker : workers) {
    worker.join();
  }
  return seen;
}

}  // namespace test_support
