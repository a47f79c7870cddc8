#!/usr/bin/python3
"""The book benchmark: a book of mixed trades (make_book.py) priced by
python3 -m brantel.book on N threads of one process and on a local Dask cluster
of N workers, for each N, one right after the other so that the machine's load
falls on both alike; trades per second, the cluster against the threads, and the
scaling against one thread. Every run must give exactly the same rows. Then the
peak memory of hard pricings side by side, with and without a memory budget, and
that of the command for a large book of cheap trades, against a small one.

    PYTHONPATH=build/python bench/book/run.py [--trades 10000] [--counts 1,2,4,8,15]
        [--sample-trades 2000 --sample-counts 1,2,4] [--memory-rows 100000]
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
    books = {}

    def book_of(size):
        if size not in books:
            books[size] = scratch / ("book%d.csv" % size)
            make_book.write(books[size], size)
        return books[size]

    plan = [(options.sample_trades, int(n)) for n in options.sample_counts.split(",") if n] + \
        [(options.trades, int(n)) for n in options.counts.split(",") if n]
    table, outputs = [], []
    for size, n in plan:
        for name, arguments in (("threads", ["--threads", str(n)]), ("cluster", ["--workers", str(n)])):
            out = scratch / ("out-%d-%d-%s.csv" % (size, n, name))
            seconds, peak, before, after = run(book_of(size), out, arguments)
            outputs.append(rows(out))
            table.append((size, n, name, seconds, peak, before, after))
            print("%6d trades %3d %-8s %8.1f s %8.2f trades/s  peak %5.0f MB  load %.1f -> %.1f" %
                  (size, n, name, seconds, size / seconds, peak, before, after), file=sys.stderr, flush=True)
    for other in outputs[1:]:
        shared = min(len(other), len(outputs[0]))
        if other[:shared] != outputs[0][:shared]:
            raise SystemExit("the configurations disagree on the results")
    longest = max(outputs, key=len)
    failed = sum(1 for r in longest if r["error_text"])
    one = {size: size / seconds for size, n, name, seconds, *_ in table if n == 1 and name == "threads"}
    lines += [
        "## Throughput: a local cluster against threads of one process",
        "",
        "`bench/book/run.py --trades %d --counts %s%s`: a book of mixed trades (bench/book/make_book.py: half"
        % (options.trades, options.counts, " --sample-trades %d --sample-counts %s" %
           (options.sample_trades, options.sample_counts) if options.sample_counts else ""),
        "European vanillas, a quarter double knock-outs, a quarter double no-touches, over a spread of terms and",
        "Heston parameters), every trade at the default accuracy, priced by `python3 -m brantel.book` with",
        "`--threads N` and with `--workers N` (a local cluster of N worker processes of one thread), one run",
        "right after the other so that the machine's load falls on both alike. Wall-clock time of the whole",
        "command, from the interpreter's start to the results file, cluster start-up included. Peak memory:",
        "the command's own process (`getrusage`), which for a cluster is the client alone. %s" % (
            "The counts %s priced the first %d trades of the book, the counts %s the whole book of %d; scaling "
            "is against one thread on the same trades." % (options.sample_counts, options.sample_trades,
                                                          options.counts, options.trades)
            if options.sample_counts else "Every run priced the whole book of %d trades." % options.trades),
        "",
        "Machine: %s, %d cores; %s. Other work shared the machine: the load average (1 min, as `uptime` gives "
        "it) is given before and after each run." % (cpu_name(), cores(), platform.platform()),
        "",
        "| trades | N | where | seconds | trades per second | cluster / threads | against 1 thread | peak MB | load |",
        "|---|---|---|---|---|---|---|---|---|",
    ]
    for k, (size, n, name, seconds, peak, before, after) in enumerate(table):
        rate = size / seconds
        ratio = "%.0f%%" % (100 * rate / (table[k - 1][0] / table[k - 1][3])) if name == "cluster" else ""
        lines.append("| %d | %d | %s | %.1f | %.2f | %s | %s | %.0f | %.1f to %.1f |" % (
            size, n, name, seconds, rate, ratio, "%.2f×" % (rate / one[size]) if size in one else "", peak,
            before, after))
    lines += ["", "%d of the %d trades could not be priced (their error_text is in the results); every run gave "
              "the same figures for every trade it shares with the others." % (failed, len(longest)), ""]


def pricing_memory(options, scratch, lines):
    """The peak memory of hard pricings side by side: copies of one of the book's
    hardest trades (a knock-out that runs the accuracy ladder to its last grid)."""
    row = list(make_book.trades(options.hard_trade + 1, 1))[options.hard_trade]
    table = []
    for copies, threads, budget in ((1, 1, None), (4, 4, None), (8, 8, None), (8, 8, "1200M")):
        book = scratch / ("hard%d.csv" % copies)
        with open(book, "w", newline="") as f:
            writer = csv.DictWriter(f, fieldnames=make_book.COLUMNS, lineterminator="\n")
            writer.writeheader()
            writer.writerows(dict(row, id="H%d" % k) for k in range(copies))
        arguments = ["--threads", str(threads)] + (["--memory", budget] if budget else [])
        seconds, peak, before, after = run(book, scratch / "hard-out.csv", arguments)
        table.append((copies, threads, budget, seconds, peak, before, after))
        print("%d hard pricings on %d threads, budget %s: %.1f s, peak %.0f MB" % (copies, threads, budget, seconds,
                                                                                 peak), file=sys.stderr, flush=True)
    single = table[0][4]
    lines += [
        "## Memory of hard pricings side by side",
        "",
        "Copies of trade %s of the book (%s, maturity %s, kappa %s, theta %s, sigma %s: it breaks the Feller "
        "condition and runs the accuracy ladder to its last grid), priced at once on as many threads by "
        "`python3 -m brantel.book`, with and without `--memory`; the peak resident memory of the process."
        % (row["id"], row["product"], row["maturity"], row["kappa"], row["theta"], row["sigma"]),
        "",
        "| pricings | threads | --memory | seconds | peak MB | per pricing beyond the first (MB) | load |",
        "|---|---|---|---|---|---|---|",
    ]
    for copies, threads, budget, seconds, peak, before, after in table:
        lines.append("| %d | %d | %s | %.1f | %.0f | %s | %.1f to %.1f |" % (
            copies, threads, budget or "", seconds, peak, "%.0f" % ((peak - single) / (copies - 1)) if copies > 1
            else "", before, after))
    lines.append("")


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
    parser.add_argument("--sample-trades", type=int, default=2000, help="trades of the sample: the book's first")
    parser.add_argument("--sample-counts", default="", help="thread and worker counts run on the sample")
    parser.add_argument("--hard-trade", type=int, default=35, help="the book's trade of the memory of hard pricings")
    parser.add_argument("--skip-hard", action="store_true", help="no run of hard pricings side by side")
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
        if not options.skip_hard:
            pricing_memory(options, scratch, lines)
        if options.memory_rows:
            peak_memory(options, scratch, lines)
    options.results.parent.mkdir(parents=True, exist_ok=True)
    options.results.write_text("\n".join(lines))
    print("\n".join(lines))


if __name__ == "__main__":
    main()
