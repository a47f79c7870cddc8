#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

namespace bench {

struct Timed {
  double seconds = 0;  // median wall time
  int runs = 0;
};

// Runs f at least once and then again until `maxRuns` runs or `budget` seconds
// in total, and returns the median wall time. f returns what it computed, which
// the caller keeps from the last run.
template <typename F>
Timed medianTime(F&& f, double budget, int maxRuns) {
  std::vector<double> times;
  double total = 0;
  do {
    const auto start = std::chrono::steady_clock::now();
    f();
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    times.push_back(t);
    total += t;
  } while (static_cast<int>(times.size()) < maxRuns && total + times.back() <= budget);
  std::sort(times.begin(), times.end());
  const std::size_t n = times.size();
  Timed result;
  result.runs = static_cast<int>(n);
  result.seconds = n % 2 == 1 ? times[n / 2] : 0.5 * (times[n / 2 - 1] + times[n / 2]);
  return result;
}

}  // namespace bench
