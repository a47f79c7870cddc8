"""Pricing a stream of trades in chunks, on threads of this process or on a Dask cluster.

The chunks go out as the workers free up, a few per worker ahead, and the book is
read only as far ahead as that needs: memory is bounded by the chunks in flight
and the rows done out of order, not by the book."""

import collections
import concurrent.futures
import contextlib
import os
import time

from . import memory, pricing
from .trades import FIGURES

# A trade costs from tens of microseconds (the formula) to half a minute (the
# pricing refines its grid until its error estimate meets the accuracy; in the
# benchmark's book 1.3% of the trades take 61% of the time). The trades expected
# to be hard go alone; the others in chunks of about CHUNK_SECONDS of expected
# work (a chunk costs about a millisecond to schedule on a cluster, far less on
# a thread), at most MAX_CHUNK trades, and small enough that each worker gets
# CHUNKS_PER_WORKER of the book, so that none falls far behind the others (a
# cluster's worker fewer: each of its chunks waits some milliseconds for the
# scheduler's round trip).
MAX_CHUNK = 256
CHUNKS_PER_WORKER = 16
CLUSTER_CHUNKS_PER_WORKER = 4
THREAD_CHUNK_SECONDS = 0.01
CLUSTER_CHUNK_SECONDS = 0.1
# Expected seconds of one trade (one core, measured on the benchmark's books):
# the formula 41 us with the book's own work; a fixed grid about 1.8 us a node
# and time step (4;12;8, with its three companion pricings, 1.0 ms); the scheme
# to an accuracy, when not hard, some tenths of a second.
FORMULA_SECONDS = 5e-5
GRID_NODE_STEP_SECONDS = 1.8e-6
SCHEME_SECONDS = 0.2
# Chunks handed to each worker thread at once: one running, one waiting, so that
# a worker never idles while its next chunk travels.
QUEUED_PER_WORKER = 2
# Rows read past the first one not yet done, per worker thread: room for the
# other workers to go on while one prices a trade of half a minute.
ROWS_AHEAD_PER_WORKER = 1024
# How long to wait for a cluster that lost its scheduler or every worker.
LOOK_EVERY = 1.0


def price_trade(trade):
    """The figures of one trade as a dict, or its failure text in error_text."""
    try:
        # The formula for a vanilla holds next to no memory: it takes no share of the budget.
        with memory.for_pricing(trade["accuracy"]) if uses_scheme(trade) else contextlib.nullcontext():
            result = pricing.price(trade["product"], trade["model"], trade["call_put"], trade["strike"],
                                   trade["lower"], trade["upper"], trade["rebate"], trade["accuracy"],
                                   trade.get("method"), curves=trade.get("curves"),
                                   dividends=trade.get("dividends"), monitoring=trade.get("monitoring"),
                                   exercise=trade.get("exercise"), jumps=trade.get("jumps"),
                                   pieces=trade.get("pieces"))
    except (ValueError, TypeError) as e:
        return {"error_text": str(e)}
    except MemoryError:
        return {"error_text": "MemoryError: the grid does not fit in memory"}
    except Exception as e:  # one trade's fault never stops the book
        return {"error_text": "%s: %s" % (type(e).__name__, e)}
    figures = dict(zip(FIGURES, result[:len(FIGURES)]))
    if trade.get("risk"):
        try:
            figures.update(risk_figures(trade))
        except (ValueError, TypeError) as e:
            return {"error_text": str(e)}
    figures["error_text"] = ""
    return figures


def risk_figures(trade):
    """The risk columns of a trade (price_frame's risk=True): brantel.risk's book_figures(trade), a dict by
    the column names of its BOOK_COLUMNS."""
    from . import risk
    return risk.book_figures(trade)


def price_chunk(trades):
    """The task sent to a worker: the figures of each trade of the chunk, in order."""
    return [price_trade(t) for t in trades]


def expected_seconds(trade):
    """A light trade's expected pricing time on one core, for the chunks' sizes."""
    if not uses_scheme(trade):
        return FORMULA_SECONDS
    grid = trade["accuracy"]
    if isinstance(grid, list) and len(grid) == 3 and all(isinstance(x, float) and x >= 1 for x in grid):
        return FORMULA_SECONDS + GRID_NODE_STEP_SECONDS * (grid[0] + 1) * (grid[1] + 1) * grid[2]
    return SCHEME_SECONDS


def chunk_seconds(pool, count, mean_seconds):
    """The expected work of a chunk of light trades on this pool: its scheduling's worth, but never so much
    that a worker gets fewer than CHUNKS_PER_WORKER chunks of a book of count such trades."""
    parallel = max(1, pool.parallel())
    share = count * mean_seconds / (getattr(pool, "chunks_per_worker", CHUNKS_PER_WORKER) * parallel)
    return min(getattr(pool, "chunk_seconds", THREAD_CHUNK_SECONDS), share)


def available_cores():
    try:
        return len(os.sched_getaffinity(0))
    except AttributeError:
        return os.cpu_count() or 1


class ClusterError(Exception):
    """The cluster cannot go on pricing the book: its scheduler or every worker is
    gone, or its workers cannot run the pricing. Not a fault of any trade."""


def uses_scheme(trade):
    """Whether the trade is priced by the finite-element scheme, not by the formula
    (which a vanilla gets by default, unless it asks for a fixed grid)."""
    method = trade.get("method") or "auto"
    if method == "analytic":
        return False
    # The formula has no cash dividends: "auto" takes the scheme for them.
    return method == "pde" or trade["product"] != "Vanilla" or isinstance(trade["accuracy"], list) or \
        bool(trade.get("dividends"))


def expected_cost(trade):
    """2 for the kind of trade that takes the most time, 1 for the next, 0 for the
    others. A trade priced by the scheme at the default accuracy or a tolerance
    whose variance breaks the Feller condition 2 kappa theta >= sigma^2 is hard,
    unless it is a no-touch; of those, the knock-outs are the hardest. In the
    first 1,000 trades of the benchmark's book such knock-outs are 8% of the
    trades and took half of the time (0.9 s of a core each on average, up to
    16 s) while the vanillas were priced by the scheme."""
    if isinstance(trade["accuracy"], list) or not uses_scheme(trade):
        return 0
    _, _, _, _, kappa, theta, sigma, _, _ = trade["model"]
    if trade["product"] == "DNT" or 2 * kappa * theta >= sigma * sigma:
        return 0
    return 2 if trade["product"] == "Barrier" else 1


class Chunk:
    def __init__(self):
        self.indices, self.rows, self.trades = [], [], []
        self.suspect = False
        self.seconds = 0.0  # expected

    def add(self, k, row, trade, seconds=0.0):
        self.indices.append(k)
        self.rows.append(row)
        self.trades.append(trade)
        self.seconds += seconds
        return self

    def single(self, j):
        return Chunk().add(self.indices[j], self.rows[j], self.trades[j])


def price_stream(work, count, pool, deliver):
    """Prices the work, (output row, trade or None) in the book's order, on the pool.
    deliver(k, row) gets the k-th row with its figures (or, for a trade of None, as
    it is) as soon as it is done, so in any order. Rows are read at most the pool's
    look-ahead past the first row not yet delivered; of the rows read, the trades
    expected to be hard go out first, each alone and the hardest before the others,
    so that they do not end the book on a few busy workers while the others idle."""
    work = iter(work)
    flying = {}  # handle -> Chunk
    # Read, not sent, each in the book's order: the hardest trades, the hard ones, the others in chunks.
    hardest, hard, light = collections.deque(), collections.deque(), collections.deque()
    suspects = collections.deque()  # chunks of one trade to try again, one at a time
    state = {"next": 0, "done": False, "partial": Chunk(), "light": 0, "light_seconds": 0.0}

    def first_pending():
        firsts = [c.indices[0] for c in flying.values()]
        firsts += [q[0].indices[0] for q in (hardest, hard, light, suspects) if q]
        return min(firsts, default=state["next"])

    def read(ahead):
        partial = state["partial"]
        while not state["done"] and state["next"] - first_pending() < ahead:
            item = next(work, None)
            if item is None:
                state["done"] = True
                break
            row, trade = item
            k = state["next"]
            state["next"] += 1
            if trade is None:
                deliver(k, row)
            elif expected_cost(trade):
                (hardest if expected_cost(trade) == 2 else hard).append(Chunk().add(k, row, trade))
            else:
                seconds = expected_seconds(trade)
                state["light"] += 1
                state["light_seconds"] += seconds
                partial.add(k, row, trade, seconds)
                budget = chunk_seconds(pool, count, state["light_seconds"] / state["light"])
                if len(partial.trades) >= MAX_CHUNK or partial.seconds >= budget:
                    light.append(partial)
                    partial = state["partial"] = Chunk()
        if partial.trades:
            light.append(partial)
            state["partial"] = Chunk()

    def send(chunk):
        flying[pool.submit(chunk.trades)] = chunk

    def fill():
        parallel = pool.parallel()
        read(ROWS_AHEAD_PER_WORKER * parallel)
        while len(flying) < QUEUED_PER_WORKER * parallel and (hardest or hard or light):
            send((hardest or hard or light).popleft())
        if suspects and not any(c.suspect for c in flying.values()):
            chunk = suspects.popleft()
            chunk.suspect = True
            send(chunk)

    fill()
    while flying:
        for handle, outcome in pool.wait(list(flying), LOOK_EVERY):
            chunk = flying.pop(handle)
            if outcome == "pending":
                flying[handle] = chunk
            elif outcome == "resend":
                send(chunk)
            elif outcome == "killed" and len(chunk.trades) > 1:
                # A chunk that keeps killing its workers: each trade alone, to find the one at fault.
                for j in range(len(chunk.trades)):
                    send(chunk.single(j))
            elif outcome == "killed" and not chunk.suspect:
                # The scheduler blames every task a dead worker held; a trade that shared
                # a worker with the one at fault gets one more try, with no other suspect
                # running, and only a trade that fails so is given up.
                suspects.append(chunk)
            elif outcome == "killed":
                deliver(chunk.indices[0], dict(chunk.rows[0],
                                               error_text="the worker processes pricing it died, on every try"))
            else:
                for k, row, figures in zip(chunk.indices, chunk.rows, outcome):
                    deliver(k, dict(row, **figures))
        fill()


class ThreadPool:
    """Threads of this process (the pricing releases the interpreter lock)."""

    chunk_seconds = THREAD_CHUNK_SECONDS

    def __init__(self, threads):
        self.threads = max(1, threads)
        self.executor = concurrent.futures.ThreadPoolExecutor(max_workers=self.threads)

    def parallel(self):
        return self.threads

    def submit(self, trades):
        return self.executor.submit(price_chunk, trades)

    def wait(self, handles, timeout):
        done, _ = concurrent.futures.wait(handles, timeout, concurrent.futures.FIRST_COMPLETED)
        return [(h, h.result()) for h in done]

    def close(self, abandon):
        """abandon (Ctrl-C): the chunks not yet started are dropped, and the pricings
        under way stop at their next time step."""
        if not abandon:
            self.executor.shutdown(wait=True)
            return
        pricing.stop_every_pricing(True)
        try:
            self.executor.shutdown(wait=True, cancel_futures=True)
        finally:
            pricing.stop_every_pricing(False)


class ClusterPool:
    """The workers of a Dask cluster. The scheduler reruns the tasks of a worker that
    dies; a scheduler that is lost and does not come back, or a cluster left without
    workers, ends the book with ClusterError."""

    chunk_seconds = CLUSTER_CHUNK_SECONDS
    chunks_per_worker = CLUSTER_CHUNKS_PER_WORKER

    def __init__(self, client, where):
        quiet_abandoned_fetches()
        self.client, self.where = client, where
        self.threads, self.looked = 0, None
        self.had_workers, self.workerless_since = False, None

    def parallel(self):
        now = time.monotonic()
        if self.looked is None or now - self.looked >= LOOK_EVERY:
            self.looked = now
            if self.client.status == "running":
                try:
                    self.threads = sum(self.client.nthreads().values())
                except Exception:  # a lost scheduler is found by wait()
                    pass
                self.had_workers = self.had_workers or self.threads > 0
        return max(1, self.threads)

    def submit(self, trades):
        if self.client.status != "running":
            self.reconnected()
        return self.client.submit(price_chunk, trades, pure=False)

    def wait(self, handles, timeout):
        from distributed import wait
        from distributed.utils import CancelledError
        try:
            done, _ = wait(handles, timeout=timeout, return_when="FIRST_COMPLETED")
        except CancelledError:
            done = [h for h in handles if h.status != "pending"]
        except TimeoutError:
            self.check_workers()
            return []
        if any(h.status == "cancelled" for h in done):
            # Only the client's lost connection cancels our tasks: they all went with it.
            self.reconnected()
            return [(h, "resend") for h in handles]
        return [(h, self.outcome(h)) for h in done]

    def outcome(self, handle):
        """The chunk's figures, or what to do with it. A finished chunk whose worker
        died before its result was fetched is run again, so a future's state is not
        read, only waited for."""
        from distributed.comm.core import CommClosedError
        from distributed.scheduler import KilledWorker
        from distributed.utils import CancelledError
        # A worker that dies between its chunk's end and the fetch leaves the
        # chunk to be run again (its future pending once more): it goes back to
        # the waiting, and a fetch that waits anyway asks after the workers,
        # without which it would wait for ever.
        if handle.status == "pending":
            return "pending"
        try:
            while True:
                try:
                    return handle.result(timeout=LOOK_EVERY)
                except TimeoutError:
                    self.check_workers()
        except ClusterError:
            raise
        except KilledWorker:
            return "killed"
        except (CancelledError, CommClosedError, ConnectionError):
            # The scheduler went while the result was being fetched: it comes
            # back (the chunk is sent again) or the book ends for the cluster.
            self.reconnected()
            return "resend"
        except ImportError as e:
            raise ClusterError("the cluster's workers cannot import brantel (%s): install it on every worker "
                               "or put it on their PYTHONPATH" % e) from None
        except Exception as e:
            raise ClusterError("the cluster could not run a chunk of trades: %s: %s" % (type(e).__name__, e)) \
                from None

    def reconnected(self):
        """Waits while the client tries to reach the scheduler again; ClusterError when it gives up."""
        while self.client.status == "connecting":
            time.sleep(0.1)
        if self.client.status != "running":
            raise ClusterError("lost the Dask scheduler %s: it cannot be reached any more" % self.where)

    def check_workers(self):
        # Asked of the scheduler itself: the client's cached scheduler_info is
        # refreshed by a periodic callback and can go on listing workers that
        # are gone (a book then waited for them without end, once in a few runs).
        try:
            workers = len(self.client.nthreads())
        except Exception:
            workers = 0
        if self.client.status not in ("running", "connecting"):
            raise ClusterError("lost the Dask scheduler %s: it cannot be reached any more" % self.where)
        if workers:
            self.had_workers, self.workerless_since = True, None
            return
        if not self.had_workers:
            return  # a cluster whose workers have not come yet: the book waits for them
        now = time.monotonic()
        self.workerless_since = self.workerless_since or now
        if now - self.workerless_since > workerless_limit():
            raise ClusterError("the cluster %s has had no workers for %.0f s: its workers are gone" %
                               (self.where, now - self.workerless_since))

    def close(self, abandon):
        pass  # the client and its cluster are closed by whoever opened them


def _not_an_abandoned_fetch(record):
    exc = record.exc_info[1] if record.exc_info else None
    return type(exc).__name__ != "AllExit"


def quiet_abandoned_fetches():
    """A fetch that gives up after its second (its worker died, the book asks after the workers) leaves
    Dask's gathering task to end with AllExit, which asyncio reports as a traceback on the book's error
    output: only those reports are dropped."""
    import logging
    logger = logging.getLogger("asyncio")
    if _not_an_abandoned_fetch not in logger.filters:
        logger.addFilter(_not_an_abandoned_fetch)


def workerless_limit():
    """Seconds a cluster that had workers may go without any: Dask's connect timeout."""
    import dask
    from dask.utils import parse_timedelta
    return parse_timedelta(dask.config.get("distributed.comm.timeouts.connect"), default="seconds")


def price_in_process(trades, threads, done=lambda count: None):
    """The figures of each trade, priced on threads of this process."""
    return _collect(trades, ThreadPool(threads), done)


def price_on_cluster(client, trades, done=lambda count: None):
    """The figures of each trade, priced on the workers of a Dask cluster."""
    return _collect(trades, ClusterPool(client, client.scheduler.address), done)


def _collect(trades, pool, done):
    results = [None] * len(trades)

    def deliver(k, row):
        results[k] = row
        done(1)

    try:
        price_stream((({}, t) for t in trades), len(trades), pool, deliver)
    except BaseException:
        pool.close(abandon=True)
        raise
    pool.close(abandon=False)
    return results
