"""Pricing many trades: in this process on threads, or on a Dask cluster, in chunks."""

import concurrent.futures
import math
import os

from . import pricing
from .trades import FIGURES

# A default pricing takes a few tenths of a second; a Dask task costs about a
# millisecond to schedule. Chunks of a few dozen trades keep that cost small and
# still give every worker several chunks, so that the last ones balance the load
# and a lost worker costs little work to redo.
MAX_CHUNK = 32
CHUNKS_PER_WORKER = 4


def price_trade(trade):
    """The figures of one trade as a dict, or its failure text in error_text."""
    try:
        result = pricing.price(trade["product"], trade["model"], trade["call_put"], trade["strike"],
                               trade["lower"], trade["upper"], trade["rebate"], trade["accuracy"])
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
    from distributed import as_completed, wait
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

    def failure_of(future):
        failure = future.exception()
        if isinstance(failure, ImportError):
            raise ClusterError("the cluster's workers cannot import brantel (%s): install it on every worker "
                               "or put it on their PYTHONPATH" % failure)
        if isinstance(failure, KilledWorker):
            return "the workers pricing it died: %s" % failure
        return "%s: %s" % (type(failure).__name__, failure)

    def record(start, figures):
        results[start:start + len(figures)] = figures
        done(len(figures))

    for future in pending:
        start, part = first.pop(future)
        if future.status == "finished":
            record(start, future.result())
        elif isinstance(future.exception(), KilledWorker) and len(part) > 1:
            for k, trade in enumerate(part):
                single = client.submit(price_chunk, [trade], pure=False)
                first[single] = (start + k, [trade])
                pending.add(single)
        elif isinstance(future.exception(), KilledWorker):
            suspects.append((start, part))
        else:
            text = failure_of(future)
            record(start, [{"error_text": text} for _ in part])
    for start, part in suspects:
        alone = client.submit(price_chunk, part, pure=False)
        wait([alone])
        record(start, alone.result() if alone.status == "finished" else [{"error_text": failure_of(alone)}])
    return results
