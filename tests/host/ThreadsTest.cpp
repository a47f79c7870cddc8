// xlhost --threads: thread-safe functions on worker threads, the others on the
// main thread, results and their log lines in formula order, and every result
// released on the thread that made it.

#include "XlhostRun.h"

#include "FormulaScheduler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

namespace {

using hosttest::runSample;
using nlohmann::json;

// Formula k answers at results[k - 1], T_Settled at results[24] and T_Counts at results[25].
// T_Settled has to stand before T_Counts: it holds the main thread until 24 results have gone
// through xlAutoFree, so the counts read next are complete.
TEST(Threads, ThreadSafeFormulasOnWorkersTheOthersOnTheMainThread) {
  std::vector<std::string> formulas;
  constexpr int n = 24;
  // Every third formula uses the function registered without '$', so 8 of the 24 belong to the
  // main thread and 16 to workers.
  for (int k = 1; k <= n; ++k)
    formulas.push_back((k % 3 == 0 ? "=T_Unsafe(" : "=T_Safe(") + std::to_string(k) + ")");
  formulas.push_back("=T_Settled(" + std::to_string(n) + ")");
  formulas.push_back("=T_Counts()");
  for (const char* threads : {"1", "4"}) {
    const auto run = runSample({"--threads", threads}, formulas);
    ASSERT_EQ(run.status, 0) << run.err;
    const auto results = run.results();
    ASSERT_EQ(results.size(), formulas.size()) << run.out;
    std::set<int> workers;
    int mainThread = 0;
    for (int k = 1; k <= n; ++k) {
      const auto& r = results[static_cast<std::size_t>(k - 1)];
      EXPECT_EQ(r["index"], k);
      EXPECT_EQ(r["formula"], formulas[static_cast<std::size_t>(k - 1)]);
      const auto& values = r["values"][0];
      // Each call returns twice its argument, its thread's number and whether it ran on the main
      // thread; formula 5 must show 10 at results[4], however the workers overtook one another.
      EXPECT_EQ(values[0], 2 * k) << "the result of formula " << k << ", in its place";
      const bool onMain = values[2];
      EXPECT_EQ(onMain, k % 3 == 0) << formulas[static_cast<std::size_t>(k - 1)] << " with " << threads;
      if (onMain)
        mainThread = values[1].get<int>();
      else
        workers.insert(values[1].get<int>());
    }
    // The number of workers seen has only bounds, because calls this short may all be taken by one
    // thread before another wakes up.
    EXPECT_GE(workers.size(), 1u);
    EXPECT_LE(workers.size(), std::stoul(threads));
    EXPECT_EQ(workers.count(mainThread), 0u);
    EXPECT_EQ(results[n]["value"], true) << "every result came back";
    const auto counts = results[n + 1]["values"][0];
    // T_Settled and T_Counts do not raise the call counter, so it must be exactly 24. Releases get
    // a lower bound only, since xlAutoFree counts whatever result it is handed.
    EXPECT_EQ(counts[0], n) << "calls";
    EXPECT_GE(counts[1], n) << "results released";
    EXPECT_EQ(counts[7], 0) << "results released on another thread than the one that made them";
  }

  const auto plain = runSample({}, {"=T_Safe(1)"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(plain.results().at(0)["values"][0][2], true) << "without --threads everything runs on the main thread";
}

TEST(Threads, AsManyRunAtOnceAsAsked) {
  // Four calls that each wait for four to run at once meet only on four threads.
  const std::vector<std::string> four(8, "=T_Meet(4,10)");
  // T_Meet groups calls by arrival: the first four wait for a total of 4, the next four for (4 / 4
  // + 1) * 4 = 8. A host running fewer than four at once would leave calls waiting their full ten
  // seconds and answering FALSE.
  const auto met = runSample({"--threads", "4"}, four);
  ASSERT_EQ(met.status, 0) << met.err;
  for (const auto& r : met.results()) EXPECT_EQ(r["value"], true) << r;

  // On three threads the fourth call starts only when one of the first three gave
  // up waiting (the others may still be waiting then, and meet it).
  const std::vector<std::string> short4(4, "=T_Meet(4,0.3)");
  const auto three = runSample({"--threads", "3"}, short4);
  ASSERT_EQ(three.status, 0) << three.err;
  const auto results = three.results();
  ASSERT_EQ(results.size(), 4u);
  int gaveUp = 0;
  for (std::size_t k = 0; k < 3; ++k) gaveUp += results[k]["value"] == false ? 1 : 0;
  EXPECT_GE(gaveUp, 1) << three.out;
  // The fourth call finds three arrivals and raises the count to 4, which completes its own group,
  // so it answers TRUE without waiting.
  EXPECT_EQ(results[3]["value"], true);
}

TEST(Threads, LogLinesOfAFormulaComeWithItsResult) {
  std::vector<std::string> formulas;
  for (int k = 1; k <= 12; ++k) formulas.push_back("=T_Safe(" + std::to_string(k) + ")");
  const auto run = runSample({"--threads", "4", "--log"}, formulas);
  ASSERT_EQ(run.status, 0) << run.err;
  const auto& lines = run.lines;
  std::size_t seen = 0;
  for (std::size_t p = 0; p < lines.size(); ++p) {
    // Only result lines carry "type"; log and call lines are passed over here and checked through
    // their distance from a result.
    if (!lines[p].contains("type")) continue;
    ++seen;
    EXPECT_EQ(lines[p]["index"], seen);
    // These two must be ASSERTs: p is unsigned, so p - 2 would wrap round for a result on the
    // first two lines, and p + 1 could run past the end.
    ASSERT_GE(p, 2u);
    ASSERT_LT(p + 1, lines.size());
    // the callbacks its call made, just before it, and its release just after
    EXPECT_EQ(lines[p - 2].value("log", ""), "xlGetName") << p;
    EXPECT_EQ(lines[p - 2]["result"], hosttest::sampleAddinPath());
    EXPECT_EQ(lines[p - 1].value("log", ""), "xlFree") << p;
    EXPECT_EQ(lines[p - 1]["note"], "released 1 host-owned value");
    EXPECT_EQ(lines[p + 1], json::parse(R"({"call":"xlAutoFree"})")) << p;
  }
  EXPECT_EQ(seen, formulas.size());
  // The add-in asks for its name once in registerAll and once in each T_Safe call, so 12 formulas
  // give 13 lines.
  EXPECT_EQ(run.logOf("xlGetName").size(), 1 + formulas.size()) << "one while opening, one per call";
  EXPECT_EQ(run.err.find("never released"), std::string::npos) << run.err;
}

// The scheduler alone: jobs that end in the reverse order of their start are still
// delivered in order, each after its own evaluation, all on the calling thread.
TEST(Threads, SchedulerDeliversInOrder) {
  // Zero threads means the caller evaluates everything itself; 1, 3 and 8 try a single worker, a
  // few, and more than the caller's five jobs.
  for (const unsigned threads : {0u, 1u, 3u, 8u}) {
    constexpr std::size_t n = 20;
    std::vector<bool> onWorker(n);
    // Jobs 1, 5, 9, 13 and 17 are kept for the calling thread, mixed in among the workers' jobs.
    for (std::size_t k = 0; k < n; ++k) onWorker[k] = k % 4 != 1;
    std::mutex mutex;
    std::vector<std::thread::id> evaluatedOn(n);
    std::vector<int> evaluations(n, 0);
    std::vector<std::size_t> delivered;
    std::vector<std::string> events;
    const auto caller = std::this_thread::get_id();
    xlhost::runInOrder(
        onWorker, threads,
        [&](std::size_t k) {
          // Early jobs sleep longest: job 0 takes 40 ms and job 19 only 2 ms, so delivery in order
          // of completion would fail the test.
          std::this_thread::sleep_for(std::chrono::milliseconds(onWorker[k] ? 2 * (n - k) : 1));
          const std::lock_guard lock(mutex);
          evaluatedOn[k] = std::this_thread::get_id();
          ++evaluations[k];
          events.push_back("e" + std::to_string(k));
        },
        [&](std::size_t k) {
          // Workers may still be evaluating later jobs during a delivery, so the shared vectors
          // need the lock here as well.
          const std::lock_guard lock(mutex);
          EXPECT_EQ(std::this_thread::get_id(), caller);
          EXPECT_EQ(evaluations[k], 1) << "delivered after its evaluation: " << k;
          delivered.push_back(k);
          events.push_back("d" + std::to_string(k));
        });
    std::vector<std::size_t> expected(n);
    for (std::size_t k = 0; k < n; ++k) expected[k] = k;
    EXPECT_EQ(delivered, expected) << threads;
    std::set<std::thread::id> workers;
    for (std::size_t k = 0; k < n; ++k) {
      EXPECT_EQ(evaluations[k], 1) << k;
      if (threads == 0 || !onWorker[k])
        EXPECT_EQ(evaluatedOn[k], caller) << k << " with " << threads;
      else
        workers.insert(evaluatedOn[k]);
    }
    // With zero threads the loop above puts nothing in the set, so the bound holds there too.
    EXPECT_LE(workers.size(), threads);
    EXPECT_EQ(workers.count(caller), 0u);
    if (threads == 0) {
      // Without workers, evaluation and delivery must alternate strictly: job 3 leaves "e3" at
      // events[6] and "d3" at events[7].
      for (std::size_t k = 0; k < n; ++k) {
        EXPECT_EQ(events[2 * k], "e" + std::to_string(k));
        EXPECT_EQ(events[2 * k + 1], "d" + std::to_string(k));
      }
    }
  }
}

// Job 3 throws on a worker, and the exception has to reach the caller. The workers must have ended
// by then, because the jobs hold evaluated by reference and would otherwise touch a local that may
// be gone.
TEST(Threads, SchedulerPassesAFailureOnAfterStoppingItsWorkers) {
  std::atomic<int> evaluated{0};
  const std::vector<bool> onWorker(50, true);
  EXPECT_THROW(xlhost::runInOrder(
                   onWorker, 4,
                   [&](std::size_t k) {
                     ++evaluated;
                     if (k == 3) throw std::runtime_error("job 3");
                   },
                   [](std::size_t) {}),
               std::runtime_error);
  const int afterReturn = evaluated;
  // The pause gives a worker left running time to take another of the 50 jobs and so show itself
  // in the counter.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(evaluated, afterReturn) << "no worker runs on after the call returned";
}

}  // namespace
