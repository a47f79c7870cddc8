#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

namespace bench {

struct BatchTimed {
  double seconds = 0;  // median per call
  int calls = 0;       // in all batches
};

// A call of microseconds is timed in batches of at least 20 ms, so the
// clock's resolution and one cold cache do not count; the median over up to
// seven batches within the budget, per call. f keeps what it computed.
template <typename F>
BatchTimed batchTimed(F&& f, double budget) {
  using clock = std::chrono::steady_clock;
  auto elapsed = [](clock::time_point since) { return std::chrono::duration<double>(clock::now() - since).count(); };
  const auto first = clock::now();
  f();
  const double once = std::max(elapsed(first), 1e-9);
  const int perBatch = std::max(1, static_cast<int>(0.02 / once));
  std::vector<double> perCall;
  double total = once;
  BatchTimed t;
  t.calls = 1;
  do {
    const auto start = clock::now();
    for (int i = 0; i < perBatch; ++i) {
      f();
    }
    const double batch = elapsed(start);
    perCall.push_back(batch / perBatch);
    total += batch;
    t.calls += perBatch;
  } while (perCall.size() < 7 && total + perCall.back() * perBatch <= budget);
  std::sort(perCall.begin(), perCall.end());
  const std::size_t n = perCall.size();
  t.seconds = n % 2 == 1 ? perCall[n / 2] : 0.5 * (perCall[n / 2 - 1] + perCall[n / 2]);
  return t;
}

}  // namespace bench
