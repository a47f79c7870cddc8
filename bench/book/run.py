#!/usr/bin/python3
"""The book benchmark: a book of mixed trades (make_book.py) priced by
python3 -m brantel.book on N threads of one process and on a local Dask cluster
of N workers, for each N, one right after the other so that the machine's load
falls on both alike; trades per second, the cluster against the threads, and the
scaling against one thread. Every run must give exactly the same rows. Then the
peak memory of the command for a large book of cheap trades, against a small one.

    PYTHONPATH=build/python bench/book/run.py [--trades 10000] [--counts 1,2,4,8,15]
        [--sample-trades 2000 --sample-below 8] [--memory-rows 100000]
        [--results bench/results/book.md]"""

import argparse
import csv
import os
import platform
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import make_book


def cores():
    return len(os.sched_getaffinity(0))


def cpu_name():
    try:
        for line in Path("/proc/cpuinfo").read_text().splitlines():
            if line.startswith("model name"):
                return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or "unknown CPU"


def run(book, out, arguments):
    """(wall-clock seconds, peak resident memory in MB, load before, load after) of one
    run of the book pricer, start-up of its cluster included; the memory is that of
    the command's own process (a cluster's workers are other processes)."""
    load = os.getloadavg()[0]
    begin = time.perf_counter()
    process = subprocess.Popen([sys.executable, "-m", "brantel.book", str(book), "-o", str(out), "--quiet",
                                *arguments], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    errors = process.stderr.read()
    _, status, usage = os.wait4(process.pid, 0)
    seconds = time.perf_counter() - begin
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        raise SystemExit("brantel.book %s failed (%d): %s" % (" ".join(arguments), process.returncode, errors))
    return seconds, usage.ru_maxrss / 1024, load, os.getloadavg()[0]


def rows(path):
    with open(path, newline="") as f:
        return list(csv.DictReader(f))


def speed(options, scratch, lines):
    counts = [int(n) for n in options.counts.split(",")]
    books = {}

    def book_of(size):
        if size not in books:
            books[size] = scratch / ("book%d.csv" % size)
            make_book.write(books[size], size)
        return books[size]

    table, outputs = [], []
    for n in counts:
        size = options.sample_trades if n < options.sample_below else options.trades
        for name, arguments in (("%d threads" % n, ["--threads", str(n)]), ("%d workers" % n, ["--workers", str(n)])):
            out = scratch / ("out-%d-%s.csv" % (n, arguments[0][2:]))
            seconds, _, before, after = run(book_of(size), out, arguments)
            outputs.append(rows(out))
            table.append((n, name, size, seconds, before, after))
            print("%-12s %6d trades %8.1f s %8.2f trades/s  load %.1f -> %.1f" %
                  (name, size, seconds, size / seconds, before, after), file=sys.stderr, flush=True)
    for other in outputs[1:]:
        shared = min(len(other), len(outputs[0]))
        if other[:shared] != outputs[0][:shared]:
            raise SystemExit("the configurations disagree on the results")
    failed = sum(1 for r in max(outputs, key=len) if r["error_text"])
    one = [t for t in table if t[1] == "1 threads"]
    base = one[0][2] / one[0][3] if one else None
    sampled = sorted({n for n, *_ in table if n < options.sample_below})
    lines += [
        "## Throughput: a local cluster against threads of one process",
        "",
        "`bench/book/run.py --trades %d --counts %s%s`: a book of mixed trades (bench/book/make_book.py: half"
        % (options.trades, options.counts, " --sample-trades %d --sample-below %d" %
           (options.sample_trades, options.sample_below) if sampled else ""),
        "European vanillas, a quarter double knock-outs, a quarter double no-touches, over a spread of terms and",
        "Heston parameters), every trade at the default accuracy, priced by `python3 -m brantel.book` with",
        "`--threads N` and with `--workers N` (a local cluster of N worker processes of one thread), one run",
        "right after the other. Wall-clock time of the whole command, from the interpreter's start to the",
        "results file, cluster start-up included. %s" % (
            "The counts below %d priced the first %d trades of the book only (the whole book at one thread takes "
            "about half an hour); the others the whole book of %d." % (options.sample_below, options.sample_trades,
                                                                       options.trades) if sampled else
            "Every run priced the whole book of %d trades." % options.trades),
        "",
        "Machine: %s, %d cores; %s. Other work shared the machine: the load average (1 min, from `uptime`) is "
        "given before and after each run." % (cpu_name(), cores(), platform.platform()),
        "",
        "| N | where | trades | seconds | trades per second | cluster / threads | against 1 thread | load |",
        "|---|---|---|---|---|---|---|---|",
    ]
    for k, (n, name, size, seconds, before, after) in enumerate(table):
        rate = size / seconds
        ratio = "%.0f%%" % (100 * rate / (table[k - 1][2] / table[k - 1][3])) if "workers" in name else ""
        lines.append("| %d | %s | %d | %.1f | %.2f | %s | %s | %.1f to %.1f |" % (
            n, "threads" if "threads" in name else "cluster", size, seconds, rate, ratio,
            "%.2f×" % (rate / base) if base else "", before, after))
    lines += ["", "%d of the %d trades could not be priced (their error_text is in the results); every run gave "
              "the same figures for every trade it shares with the others." % (failed, options.trades), ""]


def peak_memory(options, scratch, lines):
    table = []
    for size in (options.memory_rows // 10, options.memory_rows):
        book = scratch / ("cheap%d.csv" % size)
        make_book.write(book, size, accuracy=options.memory_accuracy)
        for name, arguments in (("in this process, %d threads" % cores(), []), ("local cluster, 4 workers",
                                                                                ["--workers", "4"])):
            seconds, peak, before, after = run(book, scratch / "cheap-out.csv", arguments)
            table.append((size, name, seconds, peak, before, after))
            print("%7d rows %-32s %7.1f s  peak %6.0f MB  load %.1f -> %.1f" % (size, name, seconds, peak, before,
                                                                               after), file=sys.stderr, flush=True)
    lines += [
        "## Peak memory of a large book",
        "",
        "`bench/book/run.py --memory-rows %d`: books of %d and %d rows of the same mix, every trade on the fixed "
        "grid %s (the memory of the book's rows is measured, not the pricing's), priced by `python3 -m "
        "brantel.book`; the peak resident memory of the command's own process (`getrusage`'s maximum "
        "resident set size; a cluster's workers are other processes)." % (
            options.memory_rows, options.memory_rows // 10, options.memory_rows, options.memory_accuracy),
        "",
        "| rows | where | seconds | peak memory (MB) | load |",
        "|---|---|---|---|---|",
    ]
    for size, name, seconds, peak, before, after in table:
        lines.append("| %d | %s | %.1f | %.0f | %.1f to %.1f |" % (size, name, seconds, peak, before, after))
    lines.append("")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--trades", type=int, default=10000, help="trades of the book (default 10000)")
    parser.add_argument("--counts", default="1,2,4,8,%d" % cores(), help="thread and worker counts")
    parser.add_argument("--sample-trades", type=int, default=2000,
                        help="the first N trades alone for the counts below --sample-below")
    parser.add_argument("--sample-below", type=int, default=0, help="counts below this price the sample only")
    parser.add_argument("--memory-rows", type=int, default=100000, help="rows of the large book (0: no memory run)")
    parser.add_argument("--memory-accuracy", default="4;12;8", help="the fixed grid of the memory run's trades")
    parser.add_argument("--skip-speed", action="store_true", help="only the memory run")
    parser.add_argument("--results", type=Path, default=Path(__file__).resolve().parents[1] / "results" / "book.md")
    options = parser.parse_args()
    lines = ["# Book pricing", ""]
    with tempfile.TemporaryDirectory(prefix="brantel-book-bench-") as scratch:
        scratch = Path(scratch)
        if not options.skip_speed:
            speed(options, scratch, lines)
        if options.memory_rows:
            peak_memory(options, scratch, lines)
    options.results.parent.mkdir(parents=True, exist_ok=True)
    options.results.write_text("\n".join(lines))
    print("\n".join(lines))


if __name__ == "__main__":
    main()
