/*
 * Worker threads draw the marked jobs from a shared queue through an atomic counter, while the
 * calling thread evaluates the others itself. Both record completion in done under one mutex.
 * Between its own jobs the calling thread delivers whatever unbroken run of finished jobs has
 * formed, and at the end it waits for the rest.
 */
#include "FormulaScheduler.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace xlhost {

void runInOrder(const std::vector<bool>& onWorker, unsigned threads, const std::function<void(std::size_t)>& evaluate,
                const std::function<void(std::size_t)>& deliver) {
  const std::size_t n = onWorker.size();
  if (threads == 0) {
    for (std::size_t k = 0; k < n; ++k) {
      evaluate(k);
      deliver(k);
    }
    return;
  }

  std::vector<std::size_t> queue;
  for (std::size_t k = 0; k < n; ++k)
    if (onWorker[k]) queue.push_back(k);

  std::mutex mutex;
  std::condition_variable finished;
  std::vector<char> done(n, 0);                // guarded by mutex
  std::vector<std::exception_ptr> failure(n);  // written before done is set
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stop{false};

  // Holds an exception until its job's turn for delivery; one that escaped a worker thread would
  // end the process.
  const auto run = [&](std::size_t k) {
    try {
      evaluate(k);
    } catch (...) {
      failure[k] = std::current_exception();
    }
    {
      const std::lock_guard lock(mutex);
      done[k] = 1;
    }
    finished.notify_all();
  };

  // Workers stop taking jobs and are joined on every way out, an exception too.
  struct Workers {
    std::atomic<bool>& stop;
    std::vector<std::thread> threads;
    // Declared after the queue, mutex and result vectors, workers is destroyed before them. A job
    // already running is finished before join returns.
    ~Workers() {
      stop = true;
      for (auto& t : threads) t.join();
    }
  } workers{stop, {}};
  const std::size_t count = std::min<std::size_t>(threads, queue.size());
  for (std::size_t t = 0; t < count; ++t)
    workers.threads.emplace_back([&] {
      while (!stop) {
        const std::size_t i = next.fetch_add(1);
        if (i >= queue.size()) return;
        run(queue[i]);
      }
    });

  std::size_t delivered = 0;
  const auto deliverDone = [&](bool wait) {
    while (delivered < n) {
      {
        std::unique_lock lock(mutex);
        if (wait)
          finished.wait(lock, [&] { return done[delivered] != 0; });
        else if (done[delivered] == 0)
          return;
      }
      // Read without the lock: done was seen set under the mutex, so the write to failure came
      // before.
      if (failure[delivered]) std::rethrow_exception(failure[delivered]);
      deliver(delivered);
      ++delivered;
    }
  };
  // With onWorker {true, false, true}, job 1 runs here; if job 0 is still running nothing is
  // delivered yet, and the final waiting call hands over 0, 1 and 2.
  for (std::size_t k = 0; k < n; ++k) {
    if (onWorker[k]) continue;
    run(k);
    deliverDone(false);
  }
  deliverDone(true);
}

}  // namespace xlhost
