#!/usr/bin/python3
"""Where a local cluster's time goes, against threads of one process: the book's
first trades priced through brantel.execution on N threads and on a local Dask
cluster of N workers, one right after the other, each chunk timed on the thread
that prices it. Per configuration: wall time, the pricing's busy time summed over
the workers and its CPU time, the share of the N workers' time spent pricing, the
gaps between a worker's chunks (scheduling) and the tail (the last worker busy
while the others have nothing left).

    PYTHONPATH=build/python bench/book/probe.py [--trades 1000] [--workers 15]
        [--chunk 8] [--queued 2] [--keep-trim] [--no-profile] [--no-stealing]
        [--in-process-cluster] [--no-hard-first] [--rounds 1]"""

import argparse
import logging
import os
import sys
import tempfile
import threading
import time
from pathlib import Path

import make_book

from brantel import execution, trades


def timed_chunk(chunk):
    """The chunk's figures and (start, end, CPU seconds, process, thread) of its pricing."""
    begin, cpu = time.time(), time.thread_time()
    figures = execution.price_chunk(chunk)
    return figures, (begin, time.time(), time.thread_time() - cpu, os.getpid(), threading.get_ident())


class Timed:
    """Wraps a pool: submits timed_chunk instead of price_chunk and keeps the timings."""

    def __init__(self, pool, submit):
        self.pool, self.submit_to, self.spans = pool, submit, []

    def parallel(self):
        return self.pool.parallel()

    def submit(self, chunk):
        return self.submit_to(chunk)

    def wait(self, handles, timeout):
        done = []
        for handle, outcome in self.pool.wait(handles, timeout):
            if isinstance(outcome, tuple):
                figures, span = outcome
                self.spans.append(span + (len(figures),))
                outcome = figures
            done.append((handle, outcome))
        return done

    def close(self, abandon):
        self.pool.close(abandon)


def book_work(path, count):
    book = trades.Book(path)
    rows = list(book.rows())[:count]
    return [({"id": r["id"]}, trades.make_trade(r)) for r in rows]


def summary(name, wall, spans, parallel):
    busy = sum(e - b for b, e, *_ in spans)
    cpu = sum(c for _, _, c, *_ in spans)
    start = min(b for b, *_ in spans)
    end = max(e for _, e, *_ in spans)
    by_worker = {}
    for b, e, _, pid, thread, _ in spans:
        by_worker.setdefault((pid, thread), []).append((b, e))
    gaps, last_ends = [], []
    for runs in by_worker.values():
        runs.sort()
        gaps += [b2 - e1 for (_, e1), (b2, _) in zip(runs, runs[1:])]
        last_ends.append(runs[-1][1])
    last_ends.sort()
    # The tail: from the moment the first worker found nothing left to the end.
    tail = end - last_ends[0]
    gaps.sort()
    median_gap = gaps[len(gaps) // 2] if gaps else 0.0
    trades_done = sum(s[-1] for s in spans)
    print("%-22s wall %6.1f s  first->last %6.1f s  busy %7.1f s  cpu %7.1f s  use %5.1f%%  tasks %5d  "
          "gap median %5.1f ms  gaps total %6.1f s  tail %5.1f s  %6.2f trades/s" % (
              name, wall, end - start, busy, cpu, 100 * busy / (parallel * wall), len(spans), 1000 * median_gap,
              sum(gaps), tail, trades_done / wall), flush=True)
    return trades_done / wall


def threads_run(work, n):
    pool = execution.ThreadPool(n)
    timed = Timed(pool, lambda chunk: pool.executor.submit(timed_chunk, chunk))
    begin = time.perf_counter()
    execution.price_stream(iter(work), len(work), timed, lambda k, row: None)
    wall = time.perf_counter() - begin
    pool.close(False)
    return summary("%d threads" % n, wall, timed.spans, n)


def cluster_run(work, n, options):
    import dask
    from distributed import Client, LocalCluster
    environ = dict(dask.config.get("distributed.nanny.pre-spawn-environ"))
    if not options.keep_trim:
        environ.pop("MALLOC_TRIM_THRESHOLD_", None)
    settings = {"distributed.nanny.pre-spawn-environ": environ}
    if options.no_profile:
        settings["distributed.worker.profile.enabled"] = False
    if options.no_stealing:
        settings["distributed.scheduler.work-stealing"] = False
    if options.saturation:
        settings["distributed.scheduler.worker-saturation"] = options.saturation
    with dask.config.set(settings):
        begin_all = time.perf_counter()
        if options.in_process_cluster:
            where = dict(n_workers=1, threads_per_worker=n, processes=False)
        else:
            where = dict(n_workers=n, threads_per_worker=1, processes=True, host="127.0.0.1")
        with LocalCluster(dashboard_address=None, silence_logs=logging.ERROR, **where) as cluster, \
                Client(cluster) as client:
            started = time.perf_counter() - begin_all
            pool = execution.ClusterPool(client, "of this run")
            timed = Timed(pool, lambda chunk: client.submit(timed_chunk, chunk, pure=False))
            # Warm the workers (imports) as the first chunks would.
            client.run(lambda: __import__("brantel"))
            begin = time.perf_counter()
            execution.price_stream(iter(work), len(work), timed, lambda k, row: None)
            wall = time.perf_counter() - begin
    print("%-22s (cluster start %.1f s)" % ("", started), end=" ")
    return summary("%d workers" % n, wall, timed.spans, n)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--trades", type=int, default=1000)
    parser.add_argument("--workers", type=int, default=15)
    parser.add_argument("--chunk", type=int, default=execution.MAX_CHUNK)
    parser.add_argument("--queued", type=int, default=execution.QUEUED_PER_WORKER)
    parser.add_argument("--keep-trim", action="store_true", help="workers with Dask's MALLOC_TRIM_THRESHOLD_")
    parser.add_argument("--no-profile", action="store_true", help="workers without Dask's sampling profiler")
    parser.add_argument("--no-stealing", action="store_true", help="a scheduler without work stealing")
    parser.add_argument("--saturation", type=float, help="distributed.scheduler.worker-saturation")
    parser.add_argument("--in-process-cluster", action="store_true", help="one worker process of N threads")
    parser.add_argument("--no-hard-first", action="store_true", help="every trade in chunks, in the book's order")
    parser.add_argument("--hard-in-order", action="store_true",
                        help="the hard trades first in the book's order, the hardest not before the others")
    parser.add_argument("--skip-threads", action="store_true")
    parser.add_argument("--rounds", type=int, default=1)
    options = parser.parse_args()
    execution.MAX_CHUNK = options.chunk
    execution.QUEUED_PER_WORKER = options.queued
    if options.hard_in_order:
        cost = execution.expected_cost
        execution.expected_cost = lambda trade: min(1, cost(trade))
    if options.no_hard_first:
        execution.expected_cost = lambda trade: 0
    print("load %.1f %.1f %.1f" % os.getloadavg(), flush=True)
    with tempfile.TemporaryDirectory() as scratch:
        path = Path(scratch) / "book.csv"
        make_book.write(path, options.trades)
        work = book_work(path, options.trades)
    for _ in range(options.rounds):
        rates = []
        if not options.skip_threads:
            rates.append(threads_run(work, options.workers))
        rates.append(cluster_run(work, options.workers, options))
        print("load %.1f %.1f %.1f%s" % (os.getloadavg() + (("  cluster/threads %.0f%%" % (100 * rates[1] / rates[0]))
                                                          if len(rates) == 2 else "",)), flush=True)


if __name__ == "__main__":
    sys.exit(main())
