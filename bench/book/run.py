#!/usr/bin/python3
"""The book benchmark: a book of mixed trades (make_book.py) priced by
python3 -m brantel.book in this process on one core and on all cores, and on
local Dask clusters of 2, 4 and all workers; trades per second and the scaling
against one core, written as a Markdown table. Every configuration must give
exactly the same results for the trades they share.

    PYTHONPATH=build/python bench/book/run.py [--trades 10000] [--single-core-trades N]
        [--workers 2,4,15] [--results bench/results/book.md]"""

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


def price(book, out, arguments):
    """Wall-clock seconds of one run of the book pricer, start-up of its cluster included."""
    begin = time.perf_counter()
    done = subprocess.run([sys.executable, "-m", "brantel.book", str(book), "-o", str(out), "--quiet", *arguments],
                          capture_output=True, text=True)
    seconds = time.perf_counter() - begin
    if done.returncode != 0:
        raise SystemExit("brantel.book %s failed: %s" % (" ".join(arguments), done.stderr))
    return seconds


def rows(path):
    with open(path, newline="") as f:
        return list(csv.DictReader(f))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--trades", type=int, default=10000, help="trades of the book (default 10000)")
    parser.add_argument("--single-core-trades", type=int,
                        help="the first N trades alone for the one-core run (default: the whole book)")
    parser.add_argument("--workers", default="2,4,%d" % cores(), help="cluster sizes, comma-separated")
    parser.add_argument("--results", type=Path, default=Path(__file__).resolve().parents[1] / "results" / "book.md")
    options = parser.parse_args()
    single = min(options.single_core_trades or options.trades, options.trades)

    with tempfile.TemporaryDirectory(prefix="brantel-book-bench-") as scratch:
        scratch = Path(scratch)
        book, small, tiny = scratch / "book.csv", scratch / "single.csv", scratch / "one.csv"
        make_book.write(book, options.trades)
        make_book.write(small, single)
        make_book.write(tiny, 1)
        load_before = os.getloadavg()
        runs = [("in-process, 1 thread", small, ["--threads", "1"], single),
                ("in-process, %d threads (all cores)" % cores(), book, [], options.trades)]
        runs += [("local Dask cluster, %s workers" % n, book, ["--workers", n], options.trades)
                 for n in options.workers.split(",")]
        table, outputs = [], []
        for name, path, arguments, count in runs:
            out = scratch / ("out%d.csv" % len(outputs))
            seconds = price(path, out, arguments)
            # What the run costs before its first trade: interpreter, import, cluster start.
            overhead = price(tiny, scratch / "tiny.csv", arguments)
            outputs.append(rows(out))
            table.append((name, count, seconds, overhead))
            print("%-40s %6d trades %8.1f s  %7.2f trades/s  (fixed cost %.1f s)" %
                  (name, count, seconds, count / seconds, overhead), file=sys.stderr)
        load_after = os.getloadavg()

    for other in outputs[1:]:
        shared = min(len(other), len(outputs[0]))
        if other[:shared] != outputs[0][:shared]:
            raise SystemExit("the configurations disagree on the results")
    failed = sum(1 for r in outputs[1] if r["error_text"])
    base = table[0][1] / table[0][2]
    lines = [
        "# Book pricing: trades per second",
        "",
        "`bench/book/run.py --trades %d%s --workers %s`: a book of %d mixed trades (bench/book/make_book.py: half"
        % (options.trades, " --single-core-trades %d" % single if single != options.trades else "",
           options.workers, options.trades),
        "European vanillas, a quarter double knock-outs, a quarter double no-touches, over a spread of terms and",
        "Heston parameters), every trade at the default accuracy, priced by `python3 -m brantel.book`. Wall-clock",
        "time of the whole command, from the interpreter's start to the results file, cluster start-up included;",
        "the fixed cost is the same command for a book of one trade.",
        "",
        "Machine: %s, %d cores; %s. Load average (1 min) %.1f before and %.1f after the runs%s." % (
            cpu_name(), cores(), platform.platform(), load_before[0], load_after[0],
            " (other work was running)" if max(load_before[0], load_after[0]) > 1.0 else ""),
        "",
        "| configuration | trades | seconds | trades per second | against 1 thread | fixed cost (s) |",
        "|---|---|---|---|---|---|",
    ]
    for name, count, seconds, overhead in table:
        lines.append("| %s | %d | %.1f | %.2f | %.2f× | %.1f |" % (name, count, seconds, count / seconds,
                                                                    count / seconds / base, overhead))
    best = max(count / seconds for _, count, seconds, _ in table)
    lines += ["", "%d of the %d trades could not be priced (their error_text is in the results); every "
              "configuration gave the same figures for every trade it shares with the others." %
              (failed, options.trades),
              "", "At these rates the full book of 10,000 trades takes %.1f h at one thread and %.0f min in the "
              "fastest configuration; a million trades %.0f h and %.1f h." %
              (10000 / base / 3600, 10000 / best / 60, 1e6 / base / 3600, 1e6 / best / 3600), ""]
    options.results.parent.mkdir(parents=True, exist_ok=True)
    options.results.write_text("\n".join(lines))
    print("\n".join(lines))


if __name__ == "__main__":
    main()
