#pragma once
// Runs the formulas of a run as a spreadsheet does: those of thread-safe functions
// on worker threads, the others on the calling (main) thread, and hands each one
// back in formula order.

#include <cstddef>
#include <functional>
#include <vector>

namespace xlhost {

// evaluate(k) runs job k: on a worker thread when onWorker[k], else on the calling
// thread, each job once. deliver(k) runs on the calling thread in the order
// k = 0, 1, ... as soon as job k and every job before it are done. With threads 0
// every job is evaluated on the calling thread and delivered before the next one
// starts. An exception of evaluate or deliver reaches the caller once every
// worker has stopped.
void runInOrder(const std::vector<bool>& onWorker, unsigned threads, const std::function<void(std::size_t)>& evaluate,
                const std::function<void(std::size_t)>& deliver);

}  // namespace xlhost
