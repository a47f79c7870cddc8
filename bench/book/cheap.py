#!/usr/bin/python3
"""Cheap books on a cluster against threads: books of formula-priced vanillas and
small fixed grids priced by python3 -m brantel.book on N threads and on a local
Dask cluster of N workers, one run right after the other, with the chunks sized
by the trades' expected cost and, for comparison, by their count alone (at most
8 trades, as the book did before). Two times a run: the whole command (start-up
of the interpreter and the cluster included) and the pricing alone (the same
book through brantel.price_frame on a pool or a cluster started beforehand).
Every run must give the same figures.

    PYTHONPATH=build/python bench/book/cheap.py [--workers 4] [--results bench/results/cheap-book.md]"""

import argparse
import contextlib
import csv
import logging
import math
import os
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import make_book


def book_rows(count, seed, grid, vanillas_by_formula):
    for row in make_book.trades(count, seed, grid):
        if vanillas_by_formula and row["product"] == "Vanilla":
            row["accuracy"] = ""
        yield row


def write(path, rows):
    with open(path, "w", newline="") as f:
        writer = csv.DictWriter(f, fieldnames=make_book.COLUMNS, lineterminator="\n")
        writer.writeheader()
        writer.writerows(rows)


@contextlib.contextmanager
def count_chunks(old):
    """old: the chunks of at most 8 trades, sized by the book's count (the book before costs)."""
    from brantel import execution
    saved = execution.MAX_CHUNK, execution.chunk_seconds
    if old:
        def by_count(pool, count, mean_seconds):
            execution.MAX_CHUNK = max(1, min(8, math.ceil(count / (execution.CHUNKS_PER_WORKER *
                                                                   max(1, pool.parallel())))))
            return math.inf
        execution.chunk_seconds = by_count
    try:
        yield
    finally:
        execution.MAX_CHUNK, execution.chunk_seconds = saved


def command(book, out, arguments, old):
    """Seconds of python3 -m brantel.book; old chunks by a sitecustomize-free wrapper."""
    code = ("import sys, runpy; sys.path.insert(0, %r); import cheap\n"
            "with cheap.count_chunks(%r):\n"
            "    sys.argv = ['brantel.book'] + sys.argv[1:]\n"
            "    try:\n"
            "        runpy.run_module('brantel.book', run_name='__main__')\n"
            "    except SystemExit as e:\n"
            "        sys.exit(e.code)\n") % (str(Path(__file__).resolve().parent), old)
    start = time.perf_counter()
    done = subprocess.run([sys.executable, "-c", code, str(book), "-o", str(out), "--quiet", *arguments],
                          capture_output=True, text=True)
    seconds = time.perf_counter() - start
    if done.returncode != 0:
        raise SystemExit("the book failed: %s" % done.stderr[-2000:])
    with open(out, newline="") as f:
        return seconds, [tuple(r.values()) for r in csv.DictReader(f)]


def pricing_alone(df, workers, old):
    """Seconds of brantel.price_frame on N threads and on a warm local cluster of N workers."""
    import brantel
    from distributed import Client, LocalCluster
    with count_chunks(old):
        start = time.perf_counter()
        threads = brantel.price_frame(df, threads=workers)
        on_threads = time.perf_counter() - start
    with LocalCluster(n_workers=workers, threads_per_worker=1, processes=True, host="127.0.0.1",
                      dashboard_address=None, silence_logs=logging.ERROR) as cluster, Client(cluster) as client:
        client.run(lambda: __import__("brantel") and None)
        with count_chunks(old):
            start = time.perf_counter()
            cluster_frame = brantel.price_frame(df, client=client)
            on_cluster = time.perf_counter() - start
    if not threads.equals(cluster_frame):
        raise SystemExit("the cluster's figures differ from the threads'")
    return on_threads, on_cluster, threads


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--workers", type=int, default=4)
    parser.add_argument("--small", type=int, default=1200)
    parser.add_argument("--large", type=int, default=100000)
    parser.add_argument("--results", default=str(Path(__file__).resolve().parents[1] / "results" / "cheap-book.md"))
    options = parser.parse_args()
    import pandas
    n = options.workers
    lines = ["# Cheap books on a cluster", "",
             "`bench/book/cheap.py --workers %d`: books of `bench/book/make_book.py`'s mix (half European vanillas, a "
             "quarter double knock-outs, a quarter double no-touches); the small book's vanillas by the formula and the "
             "rest on the fixed grid 4;12;8, the large book every row on 4;12;8. Each book on %d threads of one process "
             "and on a local Dask cluster of %d worker processes of one thread, one run right after the other; chunks "
             "sized by the trades' expected cost (now) and by their count, at most 8 trades (before). *command*: "
             "`python3 -m brantel.book` from the interpreter's start to the results file, the cluster's start "
             "included; *pricing*: the same rows through `brantel.price_frame` on a pool or on a cluster started "
             "and warmed beforehand. Rate of the cluster against the threads: their time over its." % (n, n, n), "",
             "Machine: %d cores available to the run; load average (1 min) %.1f at the start." % (
                 len(os.sched_getaffinity(0)), os.getloadavg()[0]), "",
             "| book | rows | chunks | what | threads s | cluster s | cluster rate / threads |",
             "|---|---|---|---|---|---|---|"]
    with tempfile.TemporaryDirectory() as d:
        d = Path(d)
        for name, count, formula in (("small", options.small, True), ("large", options.large, False)):
            rows = list(book_rows(count, 1, "4;12;8", formula))
            book = d / ("%s.csv" % name)
            write(book, rows)
            df = pandas.read_csv(book, dtype=str, keep_default_na=False)
            reference = None
            for old in (True, False):
                label = "by count" if old else "by cost"
                threads_s, threads_rows = command(book, d / "t.csv", ["--threads", str(n)], old)
                cluster_s, cluster_rows = command(book, d / "c.csv", ["--workers", str(n)], old)
                if threads_rows != cluster_rows or (reference is not None and threads_rows != reference):
                    raise SystemExit("the runs gave different rows")
                reference = threads_rows
                lines.append("| %s | %d | %s | command | %.1f | %.1f | %.0f%% |" % (
                    name, count, label, threads_s, cluster_s, 100 * threads_s / cluster_s))
                t, c, _ = pricing_alone(df, n, old)
                lines.append("| %s | %d | %s | pricing | %.2f | %.2f | %.0f%% |" % (
                    name, count, label, t, c, 100 * t / c))
                print(lines[-2], lines[-1], sep="\n", flush=True)
    lines += ["", "Load average (1 min) %.1f at the end; run of %s UTC." % (
        os.getloadavg()[0], time.strftime("%Y-%m-%d %H:%M", time.gmtime()))]
    Path(options.results).write_text("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
