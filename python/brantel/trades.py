"""A book of trades in CSV: reading its rows into trades, writing the results."""

import contextlib
import csv
import math

from .pricing import MODEL_FIELDS

CONTRACT_FIELDS = ("call_put", "strike", "lower", "upper", "rebate")
REQUIRED_COLUMNS = ("id", "product") + MODEL_FIELDS + CONTRACT_FIELDS
OPTIONAL_COLUMNS = ("accuracy", "method")
FIGURES = ("price", "delta", "gamma", "vega", "theta", "error")
# Contract numbers that may be left empty, as the worksheet arguments may be omitted.
ZERO_WHEN_EMPTY = ("lower", "upper", "rebate")


class BookError(Exception):
    """A fault of the whole book (not of one row): nothing is priced."""


class RowError(ValueError):
    """A row that cannot be made into a trade; its text goes to error_text."""


class Book:
    """A CSV book whose header and syntax are checked; rows() reads its rows anew
    each time, one at a time, so that a book of any size is never held whole."""

    def __init__(self, path):
        self.path = path
        self.count = 0
        with self._reader() as rows:
            for _ in rows:
                self.count += 1

    @contextlib.contextmanager
    def _reader(self):
        try:
            with open(self.path, newline="", encoding="utf-8-sig") as f:
                reader = csv.reader(f)
                header = next(reader, None)
                if header is None:
                    raise BookError("%s: the book is empty: it has no header line; the columns are %s"
                                    % (self.path, ", ".join(REQUIRED_COLUMNS)))
                wanted = _columns(self.path, header)
                yield ({c: (cells[k].strip() if k < len(cells) else "") for c, k in wanted.items()}
                       for cells in reader if any(c.strip() for c in cells))  # blank lines, as spreadsheets write
        except OSError as e:
            raise BookError("%s: %s" % (self.path, e.strerror or e)) from None
        except (UnicodeDecodeError, csv.Error) as e:
            raise BookError("%s: not a CSV file in UTF-8: %s" % (self.path, e)) from None

    def rows(self):
        """The rows as dicts of texts by lower-case column name, in file order."""
        with self._reader() as rows:
            yield from rows


def _columns(path, header):
    names = [h.strip().lower() for h in header]
    for name in set(names):
        if name and names.count(name) > 1:
            raise BookError("%s: the column %s appears %d times" % (path, name, names.count(name)))
    missing = [c for c in REQUIRED_COLUMNS if c not in names]
    if missing:
        raise BookError("%s: the book has no column %s; the columns needed are %s (accuracy and method optional)"
                        % (path, ", ".join(missing), ", ".join(REQUIRED_COLUMNS)))
    return {c: names.index(c) for c in REQUIRED_COLUMNS + OPTIONAL_COLUMNS if c in names}


def _number(row, column):
    text = row[column]
    if text == "":
        if column in ZERO_WHEN_EMPTY:
            return 0.0
        raise RowError("%s is empty" % column)
    try:
        return float(text)
    except ValueError:
        raise RowError("%s is not a number: %r" % (column, text)) from None


def _call_put(text):
    word = text.lower()
    if word in ("call", "put"):
        return 1 if word == "call" else 0
    if text == "":
        raise RowError("call_put is empty")
    try:
        value = float(text)
    except ValueError:
        raise RowError("call_put must be a number (1 or more for a call, 0 or less for a put) or call or put, "
                       "got %r" % text) from None
    if not math.isfinite(value):
        raise RowError("call_put must be a finite number, got %r" % text)
    return 1 if value >= 1 else 0


def _accuracy(text):
    """Empty for the default, a number for a tolerance, three numbers split by ';' for a grid."""
    if text == "":
        return None
    parts = [p.strip() for p in text.split(";")]
    try:
        numbers = [float(p) for p in parts]
    except ValueError:
        raise RowError("accuracy must be empty, a number or three whole numbers split by ';' "
                       "(such as 40;120;100), got %r" % text) from None
    return numbers[0] if len(numbers) == 1 else numbers


def make_trade(row):
    """The arguments of brantel.price for a row, as a dict; RowError when a cell cannot be read."""
    return {
        "product": row["product"],
        "model": [_number(row, f) for f in MODEL_FIELDS],
        "call_put": _call_put(row["call_put"]),
        "strike": _number(row, "strike"),
        "lower": _number(row, "lower"),
        "upper": _number(row, "upper"),
        "rebate": _number(row, "rebate"),
        "accuracy": _accuracy(row.get("accuracy", "")),
        # Empty for the default: the formula for a vanilla, the scheme for the rest.
        "method": row.get("method", "") or None,
    }


def result_columns(with_scenario):
    return ["id"] + (["scenario"] if with_scenario else []) + list(FIGURES) + ["error_text"]


class ResultWriter:
    """Writes result rows in the book's order as they come, in any order: a row
    waits only for the rows before it. Floats are written to round-trip exactly."""

    def __init__(self, stream, with_scenario):
        self.stream = stream
        self.writer = csv.DictWriter(stream, fieldnames=result_columns(with_scenario), lineterminator="\n",
                                     extrasaction="ignore")
        self.writer.writeheader()
        self.stream.flush()
        self.next = 0
        self.waiting = {}  # index -> row done before the rows ahead of it
        self.written = 0
        self.failed = 0

    def put(self, k, row):
        self.waiting[k] = row
        if k != self.next:
            return
        while self.next in self.waiting:
            self._write(self.waiting.pop(self.next))
            self.next += 1
        self.stream.flush()

    def flush_done(self):
        """Writes the rows done out of order too, in order, leaving out the rows not done."""
        for k in sorted(self.waiting):
            self._write(self.waiting.pop(k))
        self.stream.flush()

    def _write(self, row):
        self.writer.writerow(row)
        self.written += 1
        self.failed += bool(row.get("error_text"))
