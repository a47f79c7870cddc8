"""Prices every trade of a CSV book, in this process or on a Dask cluster.

    python3 -m brantel.book TRADES.csv -o RESULTS.csv [--workers N | --scheduler ADDRESS]
                            [--bump FIELD=V1,V2,... ...] [--threads N] [--memory SIZE] [--quiet]

TRADES.csv has the columns id, product, spot, rate, dividend, maturity, kappa,
theta, sigma, rho, v0, call_put, strike, lower, upper, rebate and optionally
accuracy (empty, a tolerance, or a grid written 40;120;100), method (empty,
auto, pde or analytic), curve (a CSV file of the columns time,rate[,dividend],
its path relative to the book's folder), dividends (cash dividends written
0.5:2;1.5:2, time:amount), monitoring (a barrier's dates: a whole number n of
equally spaced dates, or times written 0.25;0.5;0.75;1) and exercise (a
"Bermudan"'s dates, written as monitoring's), jump_intensity, jump_mean and
jump_vol (Bates's jumps, all empty for none) and pieces (kappa, theta, sigma and
rho constant on intervals, written 0.5:2:0.04:0.3:-0.7;2:1:0.06:0.5:-0.5,
end:kappa:theta:sigma:rho), with the meanings of brantel.price's
arguments (a curve replaces the rate and dividend columns, so a bump of those
leaves such a row as it is). RESULTS.csv has one row per trade (and scenario),
in the book's order: id, (scenario,) price, delta, gamma, vega, theta, error
and error_text, which is empty for a priced trade and holds the failure text
of one that cannot be priced. A bad row never stops the book.
"""

import argparse
import contextlib
import signal
import sys

from . import execution, memory, scenarios, trades

EPILOG = """bumps: --bump spot=-10%%,0,+10%% --bump v0=0.03,0.04 prices the book under all six
combinations, a column scenario naming each. x%% scales the number by 1 + x/100,
+x or -x is added to it, 0 leaves it, an unsigned number replaces it. Bumpable:
%s.

Rows are written as they are done, in the book's order; a book is read and
written as a stream, so its size does not matter.

exit status:
  0    every row has its output line (priced, or with its error text)
  2    the book, the command line or the output cannot be used; nothing is priced
  3    the cluster failed: its scheduler was lost, its workers are all gone, or
       they cannot run the pricing; the rows priced before are written (in the
       book's order, the others left out)
  130  stopped by Ctrl-C (143: by SIGTERM); the rows done are written as for 3""" % ", ".join(scenarios.BUMPABLE)

# A cluster that fails, and the work done so far is kept.
CLUSTER_FAILED = 3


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
    parser.add_argument("--memory", metavar="SIZE",
                        help="in this process, let the pricings under way hold at most SIZE (such as 4G) at "
                             "once; a pricing needs up to 300M (default: three quarters of the memory available)")
    parser.add_argument("--quiet", action="store_true", help="no progress bar and no summary on standard error")
    parser.add_argument("--risk", action="store_true",
                        help="add the sensitivities' columns (brantel.risk): rho, phi, vanna, volga, d_kappa, "
                             "d_theta, d_sigma, d_rho, d_v0")
    options = parser.parse_args(argv)
    if options.workers is not None and options.workers < 1:
        parser.error("--workers needs at least 1 worker")
    if options.threads is not None and options.threads < 1:
        parser.error("--threads needs at least 1 thread")
    if options.threads is not None and (options.workers is not None or options.scheduler):
        parser.error("--threads is for pricing in this process; a cluster's workers have threads of their own")
    if options.memory is not None:
        if options.workers is not None or options.scheduler:
            parser.error("--memory is for pricing in this process; a cluster's workers have their memory limits")
        try:
            options.memory = memory.parse_size(options.memory)
        except ValueError:
            parser.error("--memory %s: write a size such as 4G, 512M or a number of bytes" % options.memory)
    try:
        options.scenarios = scenarios.scenarios(options.bump)
    except ValueError as e:
        parser.error(str(e))
    return options


def jobs(book, scenario_list, risk=False):
    """(output row, trade or None) for each row under each scenario, scenario by scenario; with risk each
    trade asks for the sensitivities' columns too."""
    for scenario in scenario_list:
        for row in book.rows():
            out = {"id": row["id"]}
            if scenario:
                out["scenario"] = scenarios.label(scenario)
            try:
                trade = scenarios.bumped(book.make_trade(row), scenario)
                if risk:
                    trade["risk"] = True
                yield out, trade
            except trades.RowError as e:
                out["error_text"] = str(e)
                yield out, None


def progress_bar(total, quiet):
    """A bar on standard error, shown only when the book takes more than a second."""
    from tqdm import tqdm
    return tqdm(total=total, unit="row", delay=1.0, file=sys.stderr, disable=quiet or total == 0,
                dynamic_ncols=True)


@contextlib.contextmanager
def dask_client(options):
    import logging
    import dask
    from distributed import Client, LocalCluster
    if options.scheduler:
        # Dask's connect timeout (distributed.comm.timeouts.connect, 30 s) applies.
        # A lost scheduler is the book's own message; the client's tracebacks of
        # its reconnection would bury it.
        client_log = logging.getLogger("distributed.client")
        level = client_log.level
        client_log.setLevel(logging.CRITICAL)
        try:
            with Client(options.scheduler) as client:
                yield client
        finally:
            client_log.setLevel(level)
        return
    # Dask's nanny starts workers with MALLOC_TRIM_THRESHOLD_ set, which makes the
    # C library hand every large block back to the system as soon as it is freed;
    # the pricing allocates and frees its grids' matrices, and on such workers took
    # a quarter more time than on threads (measured, bench/results/book.md).
    environ = {k: v for k, v in dask.config.get("distributed.nanny.pre-spawn-environ").items()
               if k != "MALLOC_TRIM_THRESHOLD_"}
    with dask.config.set({"distributed.nanny.pre-spawn-environ": environ}), \
            LocalCluster(n_workers=options.workers, threads_per_worker=1, processes=True, host="127.0.0.1",
                         dashboard_address=None, silence_logs=logging.ERROR) as cluster, Client(cluster) as client:
        yield client


class Stopped(BaseException):
    """A signal that ends the book (a BaseException, as KeyboardInterrupt, so that
    no handler of other failures takes it)."""

    def __init__(self, signum):
        super().__init__(signum)
        self.signum = signum


def stop_on(signum, frame):
    raise Stopped(signum)


class Unreachable(Exception):
    """The cluster cannot be had at the start: nothing is priced."""


class OutputError(Exception):
    """The results cannot be written."""


def risk_columns(risk):
    """The columns --risk adds after the price's own."""
    if not risk:
        return ()
    from .risk import BOOK_COLUMNS
    return BOOK_COLUMNS


def price_book(options, book, writer, total):
    """Prices the book into the writer. Raises ClusterError, Stopped, Unreachable or OutputError."""
    with progress_bar(total, options.quiet) as bar, contextlib.ExitStack() as stack:
        def deliver(k, row):
            try:
                writer.put(k, row)
            except OSError as e:
                raise OutputError(e.strerror or e) from None
            bar.update(1)

        work = jobs(book, options.scenarios, options.risk)
        if options.workers is None and not options.scheduler:
            pool = execution.ThreadPool(options.threads or execution.available_cores())
        else:
            try:
                client = stack.enter_context(dask_client(options))
            except OSError as e:  # a scheduler that cannot be reached, ports that cannot be had
                raise Unreachable(e) from None
            if not client.scheduler_info()["workers"] and not options.quiet:
                print("brantel.book: the cluster has no workers yet; the book waits for them", file=sys.stderr)
            pool = execution.ClusterPool(client, options.scheduler or "of this run")
        try:
            execution.price_stream(work, total, pool, deliver)
        except BaseException:
            pool.close(abandon=True)
            raise
        pool.close(abandon=False)


def main(argv=None):
    options = arguments(argv)
    try:
        book = trades.Book(options.book)
    except trades.BookError as e:
        print("brantel.book: %s" % e, file=sys.stderr)
        return 2
    if options.memory:
        memory.set_budget(options.memory)
    total = book.count * len(options.scenarios)
    where = options.output or "standard output"
    try:
        stream = open(options.output, "w", newline="", encoding="utf-8") if options.output else sys.stdout
    except OSError as e:
        print("brantel.book: cannot write %s: %s" % (where, e.strerror or e), file=sys.stderr)
        return 2
    signal.signal(signal.SIGTERM, stop_on)
    signal.signal(signal.SIGINT, stop_on)
    try:
        writer = trades.ResultWriter(stream, any(options.scenarios), risk_columns(options.risk))
        status, reason = priced(options, book, writer, total)
        if stream is not sys.stdout:
            stream.close()
    except (OSError, OutputError) as e:
        print("brantel.book: cannot write %s: %s" % (where, getattr(e, "strerror", None) or e), file=sys.stderr)
        return 2
    finally:
        if stream is not sys.stdout:
            with contextlib.suppress(OSError):
                stream.close()  # after a failure to write: what is left cannot be written either
    if status == 2 and reason is None:
        return status
    if status:
        print("brantel.book: %s; %d of the %d rows are written to %s, in the book's order; the other %d are "
              "left out" % (reason, writer.written, total, where, total - writer.written), file=sys.stderr)
        return status
    if not options.quiet:
        print("brantel.book: %d rows priced, %d could not be priced (see error_text)" %
              (writer.written - writer.failed, writer.failed), file=sys.stderr)
    return 0


def priced(options, book, writer, total):
    """(exit status, what stopped the book or None): prices the book into the writer;
    on a failure, writes the rows done out of order too. Raises OutputError."""
    try:
        price_book(options, book, writer, total)
        return 0, None
    except Unreachable as e:
        print("brantel.book: %s: %s" % (("cannot reach the Dask scheduler %s" % options.scheduler)
                                        if options.scheduler else "cannot start a local Dask cluster", e.args[0]),
              file=sys.stderr)
        return 2, None
    except Stopped as e:
        status, reason = 128 + e.signum, "stopped by %s" % ("Ctrl-C" if e.signum == signal.SIGINT else "SIGTERM")
    except trades.BookError as e:  # a book that changed while it was read
        status, reason = 2, str(e)
    except execution.ClusterError as e:
        status, reason = CLUSTER_FAILED, str(e)
    except OSError as e:  # from the cluster's connections; the output's failures are OutputError
        if options.workers is None and not options.scheduler:
            raise
        status, reason = CLUSTER_FAILED, "the cluster failed: %s: %s" % (type(e).__name__, e)
    # A second signal must not cut the rows done short.
    signal.signal(signal.SIGINT, signal.SIG_IGN)
    signal.signal(signal.SIGTERM, signal.SIG_IGN)
    writer.flush_done()
    return status, reason


if __name__ == "__main__":
    sys.exit(main())
