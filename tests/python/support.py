"""What the Python tests share: the build, the add-in through xlhost, QuantLib's
analytic Heston price, books on disk and a real local Dask cluster."""

import contextlib
import csv
import json
import logging
import os
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

BUILD = Path(os.environ.get("BRANTEL_BUILD", Path(__file__).resolve().parents[2] / "build"))
XLHOST = BUILD / "bin" / "xlhost"
ADDIN = BUILD / "bin" / "brantel.so"
SOURCE = Path(os.environ.get("BRANTEL_SOURCE", Path(__file__).resolve().parents[2]))
DAX = SOURCE / "data" / "dax-2002" / "vols.csv"

BOOK_COLUMNS = ["id", "product", "spot", "rate", "dividend", "maturity", "kappa", "theta", "sigma", "rho", "v0",
                "call_put", "strike", "lower", "upper", "rebate", "accuracy"]
MODEL = [100, 0.05, 0, 1, 2, 0.04, 0.3, -0.7, 0.04]


def dax_columns():
    """The DAX surface's quotes (data/dax-2002/vols.csv), a numpy array a column."""
    import numpy

    with open(DAX, newline="") as handle:
        rows = list(csv.DictReader(handle))
    return {c: numpy.array([float(r[c]) for r in rows]) for c in rows[0]}


def cells(formulas):
    """What the add-in returns for each formula, evaluated by one xlhost: a list of
    rows for a table, a text (without its line break) for a failure."""
    done = subprocess.run([str(XLHOST), "--json", str(ADDIN), *formulas], capture_output=True, text=True,
                          timeout=600)
    results = [json.loads(line) for line in done.stdout.splitlines() if line.startswith("{")]
    results = [r for r in results if r.get("type") in ("array", "text", "number", "error")]
    if len(results) != len(formulas):
        raise AssertionError("xlhost gave %d results for %d formulas: %s %s" % (len(results), len(formulas),
                                                                          done.stdout[-500:], done.stderr[-500:]))
    return [r["values"] if r["type"] == "array" else
            r["value"].rstrip("\n") if r["type"] == "text" else r.get("value") for r in results]


def cell(formula):
    return cells([formula])[0]


def array_constant(numbers):
    return "{" + ";".join(repr(float(x)) if not float(x).is_integer() else str(int(x)) for x in numbers) + "}"


def heston_price(model, call_put, strike):
    """QuantLib's semi-analytic Heston price of a European option; model in the worksheet's order.
    The maturity is taken in whole days of an Actual/365 year."""
    import QuantLib as ql
    spot, rate, dividend, maturity, kappa, theta, sigma, rho, v0 = model
    today = ql.Date(2, 1, 2025)
    ql.Settings.instance().evaluationDate = today
    counter = ql.Actual365Fixed()
    days = round(maturity * 365)
    if abs(days - maturity * 365) > 1e-9:
        raise ValueError("maturity %r is not a whole number of days" % maturity)
    option = ql.VanillaOption(ql.PlainVanillaPayoff(ql.Option.Call if call_put >= 1 else ql.Option.Put, strike),
                              ql.EuropeanExercise(today + days))
    curve = lambda r: ql.YieldTermStructureHandle(ql.FlatForward(today, r, counter))
    process = ql.HestonProcess(curve(rate), curve(dividend), ql.QuoteHandle(ql.SimpleQuote(spot)),
                               v0, kappa, theta, sigma, rho)
    option.setPricingEngine(ql.AnalyticHestonEngine(ql.HestonModel(process), 1e-12, 100000))
    return option.NPV()


def write_book(path, rows):
    """rows: dicts by column name (missing cells empty)."""
    with open(path, "w", newline="") as f:
        writer = csv.DictWriter(f, fieldnames=BOOK_COLUMNS, restval="", lineterminator="\n")
        writer.writeheader()
        writer.writerows(rows)


def read_results(path):
    with open(path, newline="") as f:
        return list(csv.DictReader(f))


def trade(id, product="Vanilla", model=MODEL, call_put=1, strike=100, lower="", upper="", rebate="", accuracy=""):
    names = ["spot", "rate", "dividend", "maturity", "kappa", "theta", "sigma", "rho", "v0"]
    row = dict(zip(names, model), id=id, product=product, call_put=call_put, strike=strike, lower=lower,
               upper=upper, rebate=rebate, accuracy=accuracy)
    return {k: ("" if v == "" else str(v)) for k, v in row.items()}


def run_book(*arguments, timeout=300, environment=None):
    """python3 -m brantel.book with the arguments, in this build's environment."""
    return subprocess.run([sys.executable, "-m", "brantel.book", *map(str, arguments)], capture_output=True,
                          text=True, timeout=timeout, env=dict(os.environ, **(environment or {})))


def start_book(*arguments, environment=None):
    return subprocess.Popen([sys.executable, "-m", "brantel.book", *map(str, arguments)], stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True, env=dict(os.environ, **(environment or {})))


@contextlib.contextmanager
def local_cluster(workers=2):
    """A scheduler and worker processes on the loopback address, on ports of the system's choosing,
    stopped at the end whatever happens; yields (cluster, client)."""
    from distributed import Client, LocalCluster
    cluster = LocalCluster(n_workers=workers, threads_per_worker=1, processes=True, host="127.0.0.1",
                           scheduler_port=0, dashboard_address=None, silence_logs=logging.ERROR)
    try:
        with Client(cluster) as client:
            yield cluster, client
    finally:
        cluster.close()


@contextlib.contextmanager
def dask_processes(workers):
    """A `dask scheduler` process and `dask worker` processes of one thread each (no
    nanny, so that a killed worker stays dead) on the loopback address, as a user
    starts them; yields (address, scheduler, [workers]) and ends what is left at the end."""
    from distributed import Client
    quiet = dict(stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=dict(os.environ))
    started = []
    with scratch() as d:
        try:
            started.append(subprocess.Popen(["dask", "scheduler", "--host", "127.0.0.1", "--port", "0",
                                             "--no-dashboard", "--scheduler-file", str(d / "scheduler.json")],
                                            **quiet))
            deadline = time.monotonic() + 60
            while not (d / "scheduler.json").exists() or not (d / "scheduler.json").read_text().strip():
                if time.monotonic() > deadline or started[0].poll() is not None:
                    raise AssertionError("the Dask scheduler did not start")
                time.sleep(0.1)
            time.sleep(0.2)  # the file is written whole, but give it its moment
            address = json.loads((d / "scheduler.json").read_text())["address"]
            for _ in range(workers):
                started.append(subprocess.Popen(["dask", "worker", address, "--nthreads", "1", "--no-nanny",
                                                 "--no-dashboard", "--host", "127.0.0.1"], **quiet))
            with Client(address) as client:
                client.wait_for_workers(workers, timeout=60)
            yield address, started[0], started[1:]
        finally:
            for process in started:
                if process.poll() is None:
                    process.kill()
                process.wait()


def output_rows(path):
    """The data rows written so far to a results file (0 while it does not exist)."""
    try:
        return max(0, len(path.read_text().splitlines()) - 1)
    except OSError:
        return 0


def wait_for_rows(book, path, count, timeout=120):
    """Waits until the running book has written count rows; fails if it ends first."""
    deadline = time.monotonic() + timeout
    while output_rows(path) < count:
        if book.poll() is not None:
            raise AssertionError("the book ended before it had written %d rows: %s" % (count, book.communicate()))
        if time.monotonic() > deadline:
            raise AssertionError("the book wrote no %d rows in %d s" % (count, timeout))
        time.sleep(0.05)


@contextlib.contextmanager
def scratch():
    with tempfile.TemporaryDirectory(prefix="brantel-python-test-") as d:
        yield Path(d)


def share_of_pricing_time_with_python(function, *arguments):
    """The part of a pricing on another thread during which this thread ran Python.
    With the lock held through the pricing it gets at most a switch interval's turn
    (5 ms); with the lock released, all of it."""
    started, span = threading.Event(), []

    def work():
        begin = time.perf_counter()
        started.set()
        try:
            function(*arguments)
        finally:
            span.append(time.perf_counter() - begin)

    pricing = threading.Thread(target=work)
    pricing.start()
    started.wait()
    first = last = time.perf_counter()
    while not span:
        last = time.perf_counter()
    pricing.join()
    return (last - first) / span[0]


class ProcessEndingName:
    """A product name whose text ends the process that asks for it, as a crash in
    the pricing would: importable by the workers of a local cluster, which share
    the tests' module path."""

    def __str__(self):
        os._exit(70)
