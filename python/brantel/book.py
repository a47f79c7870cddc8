"""Prices every trade of a CSV book, in this process or on a Dask cluster.

    python3 -m brantel.book TRADES.csv -o RESULTS.csv [--workers N | --scheduler ADDRESS]
                            [--bump FIELD=V1,V2,... ...] [--threads N] [--quiet]

TRADES.csv has the columns id, product, spot, rate, dividend, maturity, kappa,
theta, sigma, rho, v0, call_put, strike, lower, upper, rebate and optionally
accuracy (empty, a tolerance, or a grid written 40;120;100) and method (empty,
auto, pde or analytic), with the meanings of brantel.price's arguments. RESULTS.csv has one row per trade (and scenario),
in the book's order: id, (scenario,) price, delta, gamma, vega, theta, error
and error_text, which is empty for a priced trade and holds the failure text
of one that cannot be priced. A bad row never stops the book.
"""

import argparse
import contextlib
import sys

from . import execution, scenarios, trades

EPILOG = """bumps: --bump spot=-10%%,0,+10%% --bump v0=0.03,0.04 prices the book under all six
combinations, a column scenario naming each. x%% scales the number by 1 + x/100,
+x or -x is added to it, 0 leaves it, an unsigned number replaces it. Bumpable:
%s.

exit status: 0 when every row has its output line (priced or with its error
text); 2 when the book or the command line cannot be used.""" % ", ".join(scenarios.BUMPABLE)


def arguments(argv):
    parser = argparse.ArgumentParser(prog="python3 -m brantel.book", description=__doc__.split("\n\n")[0],
                                     epilog=EPILOG, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("book", help="the trades, a CSV file with a header line")
    parser.add_argument("-o", "--output", help="the results CSV file (default: standard output)")
    where = parser.add_mutually_exclusive_group()
    where.add_argument("--workers", type=int, metavar="N",
                       help="price on a local Dask cluster of N worker processes, started and stopped here")
    where.add_argument("--scheduler", metavar="ADDRESS",
                       help="price on the running Dask cluster whose scheduler is at ADDRESS (tcp://host:8786)")
    parser.add_argument("--threads", type=int, metavar="N",
                        help="in this process, price on N threads (default: all cores)")
    parser.add_argument("--bump", action="append", default=[], metavar="FIELD=V1,V2,...",
                        help="price under each value of FIELD; several --bump give every combination")
    parser.add_argument("--quiet", action="store_true", help="no progress bar and no summary on standard error")
    options = parser.parse_args(argv)
    if options.workers is not None and options.workers < 1:
        parser.error("--workers needs at least 1 worker")
    if options.threads is not None and options.threads < 1:
        parser.error("--threads needs at least 1 thread")
    if options.threads is not None and (options.workers is not None or options.scheduler):
        parser.error("--threads is for pricing in this process; a cluster's workers have threads of their own")
    try:
        options.scenarios = scenarios.scenarios(options.bump)
    except ValueError as e:
        parser.error(str(e))
    return options


def jobs(rows, scenario_list):
    """(output row, trade or None) for each row under each scenario, scenario by scenario."""
    for scenario in scenario_list:
        for row in rows:
            out = {"id": row["id"]}
            if scenario:
                out["scenario"] = scenarios.label(scenario)
            try:
                yield out, scenarios.bumped(trades.make_trade(row), scenario)
            except trades.RowError as e:
                out["error_text"] = str(e)
                yield out, None


def progress_bar(total, quiet):
    """A bar on standard error, shown only when the book takes more than a second."""
    from tqdm import tqdm
    return tqdm(total=total, unit="trade", delay=1.0, file=sys.stderr, disable=quiet or total == 0,
                dynamic_ncols=True)


@contextlib.contextmanager
def dask_client(options):
    import logging
    from distributed import Client, LocalCluster
    if options.scheduler:
        # Dask's connect timeout (distributed.comm.timeouts.connect, 30 s) applies.
        with Client(options.scheduler) as client:
            yield client
        return
    with LocalCluster(n_workers=options.workers, threads_per_worker=1, processes=True, host="127.0.0.1",
                      dashboard_address=None, silence_logs=logging.ERROR) as cluster, Client(cluster) as client:
        yield client


def price_book(options):
    rows = trades.read_book(options.book)
    work = list(jobs(rows, options.scenarios))
    priced = [k for k, (_, trade) in enumerate(work) if trade is not None]
    to_price = [work[k][1] for k in priced]
    with progress_bar(len(to_price), options.quiet) as bar:
        if not to_price:
            figures = []
        elif options.workers is not None or options.scheduler:
            with dask_client(options) as client:
                if not client.scheduler_info()["workers"] and not options.quiet:
                    print("brantel.book: the cluster has no workers yet; the book waits for them", file=sys.stderr)
                figures = execution.price_on_cluster(client, to_price, bar.update)
        else:
            threads = options.threads or execution.available_cores()
            figures = execution.price_in_process(to_price, threads, bar.update)
    for k, result in zip(priced, figures):
        work[k][0].update(result)
    return [out for out, _ in work]


def main(argv=None):
    options = arguments(argv)
    try:
        results = price_book(options)
    except (trades.BookError, execution.ClusterError) as e:
        print("brantel.book: %s" % e, file=sys.stderr)
        return 2
    except OSError as e:  # a scheduler that cannot be reached, ports that cannot be had
        where = ("cannot reach the Dask scheduler %s" % options.scheduler) if options.scheduler else \
            "cannot start a local Dask cluster"
        print("brantel.book: %s: %s" % (where, e), file=sys.stderr)
        return 2
    except KeyboardInterrupt:
        print("brantel.book: stopped; no results written", file=sys.stderr)
        return 130
    with_scenario = any(options.scenarios)
    try:
        if options.output:
            with open(options.output, "w", newline="", encoding="utf-8") as f:
                trades.write_results(f, results, with_scenario)
        else:
            trades.write_results(sys.stdout, results, with_scenario)
    except OSError as e:
        print("brantel.book: cannot write %s: %s" % (options.output, e.strerror or e), file=sys.stderr)
        return 2
    if not options.quiet:
        failed = sum(1 for r in results if r.get("error_text"))
        print("brantel.book: %d rows priced, %d could not be priced (see error_text)" % (len(results) - failed,
                                                                                           failed), file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
