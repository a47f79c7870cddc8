"""The memory the pricings of one process may hold at once.

A pricing's memory is mostly the sparse LU of its finest grid: about 2.5 kB a
node, 270 MB at the largest grid the work limit lets the accuracy ladder reach
(192 x 576 intervals, measured). A process pricing on many threads would hold
that many times over; here each pricing first takes its share of a budget and
waits while the pricings under way hold too much of it."""

import contextlib
import math
import threading

# Measured growth of the peak resident memory (bench/results/book.md).
LADDER_PEAK = 300 * 2 ** 20
BYTES_PER_NODE = 2600
SMALLEST = 8 * 2 ** 20
# The share of the memory available at the start that the pricings may hold.
SHARE = 0.75

_lock = threading.Condition()
_held = 0
_budget = None


def need(accuracy):
    """The memory a pricing at this accuracy may come to hold, in bytes."""
    if isinstance(accuracy, (list, tuple)) and len(accuracy) == 3:
        nodes = (float(accuracy[0]) + 1) * (float(accuracy[1]) + 1)
        return int(max(SMALLEST, nodes * BYTES_PER_NODE))
    return LADDER_PEAK


def available():
    """Bytes the process may still take: the system's available memory, or less
    where a Dask worker's memory limit or a control group's says so."""
    limits = []
    try:
        with open("/proc/meminfo") as f:
            for line in f:
                if line.startswith("MemAvailable:"):
                    limits.append(int(line.split()[1]) * 1024)
    except OSError:
        pass
    try:
        with open("/sys/fs/cgroup/memory.max") as f:
            text = f.read().strip()
        if text.isdigit():
            limits.append(int(text))
    except OSError:
        pass
    try:
        from distributed import get_worker
        limit = get_worker().memory_manager.memory_limit
        if limit:
            limits.append(int(limit))
    except (ImportError, ValueError, AttributeError):
        pass
    return min(limits) if limits else 2 ** 62


def set_budget(size):
    """Lets the pricings of this process hold at most size bytes at once (None: the default)."""
    global _budget
    with _lock:
        _budget = size
        _lock.notify_all()


def budget():
    global _budget
    with _lock:
        if _budget is None:
            _budget = int(available() * SHARE)
        return _budget


@contextlib.contextmanager
def for_pricing(accuracy):
    """Holds the pricing's share of the budget while it runs. A pricing alone
    always runs, whatever it needs."""
    global _held
    size = need(accuracy)
    limit = budget()
    with _lock:
        while _held and _held + size > limit:
            _lock.wait()
            limit = _budget
        _held += size
    try:
        yield
    finally:
        with _lock:
            _held -= size
            _lock.notify_all()


def parse_size(text):
    """A size such as 4G, 512M or 1000000 (bytes), as bytes."""
    units = {"K": 2 ** 10, "M": 2 ** 20, "G": 2 ** 30, "T": 2 ** 40}
    text = text.strip().upper().rstrip("B")
    scale = units.get(text[-1:], 1)
    number = float(text[:-1] if text[-1:] in units else text)
    if not (math.isfinite(number) and number > 0):
        raise ValueError(text)
    return int(number * scale)
