"""Pricing many trades: in this process on threads, or on a Dask cluster, in chunks."""

import concurrent.futures
import math
import os

from . import pricing
from .trades import FIGURES

# A trade costs from a hundredth of a second to several seconds (the pricing
# refines its grid until its error estimate meets the accuracy); a Dask task costs about
# a millisecond to schedule. Small chunks, many to a worker, let the workers
# finish together despite that spread and bound the work redone when a worker
# dies; the cap on their size only keeps the task count of a large book down.
MAX_CHUNK = 16
CHUNKS_PER_WORKER = 16


def price_trade(trade):
    """The figures of one trade as a dict, or its failure text in error_text."""
    try:
        result = pricing.price(trade["product"], trade["model"], trade["call_put"], trade["strike"],
                               trade["lower"], trade["upper"], trade["rebate"], trade["accuracy"],
                               trade.get("method"))
    except (ValueError, TypeError) as e:
        return {"error_text": str(e)}
    except MemoryError:
        return {"error_text": "MemoryError: the grid does not fit in memory"}
    except Exception as e:  # one trade's fault never stops the book
        return {"error_text": "%s: %s" % (type(e).__name__, e)}
    figures = dict(zip(FIGURES, result[:len(FIGURES)]))
    figures["error_text"] = ""
    return figures


def price_chunk(trades):
    """The task sent to a worker: the figures of each trade of the chunk, in order."""
    return [price_trade(t) for t in trades]


def chunk_size(count, parallel):
    return max(1, min(MAX_CHUNK, math.ceil(count / (CHUNKS_PER_WORKER * max(1, parallel)))))


def chunks(trades, size):
    return [trades[k:k + size] for k in range(0, len(trades), size)]


def available_cores():
    try:
        return len(os.sched_getaffinity(0))
    except AttributeError:
        return os.cpu_count() or 1


def price_in_process(trades, threads, done=lambda count: None):
    """Prices on threads of this process (the pricing releases the interpreter lock)."""
    parts = chunks(trades, chunk_size(len(trades), threads))
    results = [None] * len(parts)
    pool = concurrent.futures.ThreadPoolExecutor(max_workers=max(1, threads))
    try:
        futures = {pool.submit(price_chunk, part): k for k, part in enumerate(parts)}
        for future in concurrent.futures.as_completed(futures):
            k = futures[future]
            results[k] = future.result()
            done(len(parts[k]))
    finally:
        # On Ctrl-C the chunks not yet started are dropped, not priced.
        pool.shutdown(wait=True, cancel_futures=True)
    return [r for part in results for r in part]


class ClusterError(Exception):
    """The cluster cannot price the book at all (its workers cannot import brantel)."""


def price_on_cluster(client, trades, done=lambda count: None):
    """Prices on the workers of a Dask cluster. The scheduler reruns the tasks of
    a worker that dies. A chunk that keeps killing its workers is split into single
    trades; a single trade that still fails so may only have shared a worker with
    the one at fault (the scheduler blames every task a dead worker held), so it is
    tried once more on its own, and only a trade that fails alone is given up."""
    from distributed import as_completed
    from distributed.scheduler import KilledWorker

    workers = max(1, sum(client.nthreads().values()))
    parts = chunks(trades, chunk_size(len(trades), workers))
    results = [None] * len(trades)
    first = {}  # future -> (index of its first trade, its trades)
    futures = client.map(price_chunk, parts, pure=False)
    offset = 0
    for future, part in zip(futures, parts):
        first[future] = (offset, part)
        offset += len(part)
    pending = as_completed(futures)
    del futures
    suspects = []

    def outcome(future):
        """The chunk's figures, or the exception that ended it. A finished chunk whose
        worker died before its result was fetched is run again, so a future's state
        is not read, only waited for."""
        try:
            return future.result(), None
        except ImportError as e:
            raise ClusterError("the cluster's workers cannot import brantel (%s): install it on every worker "
                               "or put it on their PYTHONPATH" % e) from None
        except Exception as e:
            return None, e

    def failed(part, failure):
        text = "the worker processes pricing it died, on every try" if isinstance(failure, KilledWorker) else \
            "%s: %s" % (type(failure).__name__, failure)
        return [{"error_text": text} for _ in part]

    def record(start, figures):
        results[start:start + len(figures)] = figures
        done(len(figures))

    for future in pending:
        start, part = first.pop(future)
        figures, failure = outcome(future)
        if failure is None:
            record(start, figures)
        elif isinstance(failure, KilledWorker) and len(part) > 1:
            for k, trade in enumerate(part):
                single = client.submit(price_chunk, [trade], pure=False)
                first[single] = (start + k, [trade])
                pending.add(single)
        elif isinstance(failure, KilledWorker):
            suspects.append((start, part))
        else:
            record(start, failed(part, failure))
    for start, part in suspects:
        figures, failure = outcome(client.submit(price_chunk, part, pure=False))
        record(start, figures if failure is None else failed(part, failure))
    return results
