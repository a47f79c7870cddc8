"""A book of trades in CSV: reading its rows into trades, writing the results."""

import contextlib
import csv
import math
import os
import re

from . import _brantel
from .pricing import MODEL_FIELDS

CONTRACT_FIELDS = ("call_put", "strike", "lower", "upper", "rebate")
REQUIRED_COLUMNS = ("id", "product") + MODEL_FIELDS + CONTRACT_FIELDS
SCHEDULE_COLUMNS = ("curve", "dividends", "monitoring", "exercise")
JUMP_COLUMNS = ("jump_intensity", "jump_mean", "jump_vol")
OPTIONAL_COLUMNS = ("accuracy", "method") + SCHEDULE_COLUMNS + JUMP_COLUMNS + ("pieces",)
FIGURES = ("price", "delta", "gamma", "vega", "theta", "error")
# Contract numbers that may be left empty, as the worksheet arguments may be omitted.
ZERO_WHEN_EMPTY = ("lower", "upper", "rebate")
# What X_BrantelPrice's texts call each column's cell.
CELL_LABELS = dict({f: "model: %s (row %d)" % (name, k + 1)
                    for k, (f, name) in enumerate(zip(MODEL_FIELDS, _brantel.MODEL_ROW_NAMES))},
                   call_put="callPut", strike="strike", lower="lower barrier", upper="upper barrier", rebate="rebate")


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
        # A curve file is read once however many rows name it (its rows, or its RowError).
        self._curve_files = {}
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

    def make_trade(self, row):
        """make_trade for a row of this book: its curve files are found beside it."""
        return make_trade(row, os.path.dirname(self.path), self._curve_files)


def _columns(path, header):
    names = [h.strip().lower() for h in header]
    for name in set(names):
        if name and names.count(name) > 1:
            raise BookError("%s: the column %s appears %d times" % (path, name, names.count(name)))
    missing = [c for c in REQUIRED_COLUMNS if c not in names]
    if missing:
        raise BookError("%s: the book has no column %s; the columns needed are %s (%s optional)"
                        % (path, ", ".join(missing), ", ".join(REQUIRED_COLUMNS), ", ".join(OPTIONAL_COLUMNS)))
    return {c: names.index(c) for c in REQUIRED_COLUMNS + OPTIONAL_COLUMNS if c in names}


# A decimal number as a spreadsheet reads one typed as text: no "inf" or
# "nan", no thousands separator, no percent sign (addin/TextNumber.h).
_DECIMAL = re.compile(r"[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?\Z")
_SHOWN_BYTES = 40


def _quoted(text):
    """The text as the cell's texts show it: its first 40 bytes of UTF-8, not cut inside a character, and
    control characters as '?'."""
    data = text.encode("utf-8")
    shown = data[:_SHOWN_BYTES]
    if len(shown) < len(data):
        shown = shown.rstrip(bytes(range(0x80, 0xC0)))
        if shown and shown[-1] >= 0xC0:
            shown = shown[:-1]
        shown += b"..."
    shown = bytes(63 if b < 0x20 or b == 0x7F else b for b in shown)
    return '("%s")' % shown.decode("utf-8")


def _text_finding(text):
    """None for a text that reads as a number, else what the cell's texts say it is, after "is "."""
    if _DECIMAL.match(text):
        value = float(text)
        if math.isinf(value):
            return "a text whose number is too large %s: at most about 1.8e308 in size" % _quoted(text)
        if value == 0.0 and re.search("[1-9]", re.split("[eE]", text)[0]):
            return "a text whose number is too near zero %s: give 0 or at least about 4.9e-324 in size" % \
                _quoted(text)
        return None
    return "a text that is not a number %s" % _quoted(text)


def _cell_number(text, label):
    """The number a cell holding this text gives X_BrantelPrice, or RowError with the text that cell shows."""
    if text == "":
        raise RowError("Err: %s is blank" % label)
    finding = _text_finding(text)
    if finding is not None:
        raise RowError("Err: %s is %s" % (label, finding))
    return float(text)


def _number(row, column):
    if row[column] == "" and column in ZERO_WHEN_EMPTY:
        return 0.0
    return _cell_number(row[column], CELL_LABELS[column])


def _call_put(text):
    word = text.lower()
    if word in ("call", "put"):
        return 1 if word == "call" else 0
    value = _cell_number(text, CELL_LABELS["call_put"])
    # The cell's rule: cut to a 32-bit whole number, 1 or more a call.
    if not -2147483649.0 < value < 2147483648.0:
        raise RowError("Err: callPut must be 1 for a call or 0 for a put, got %.10g" % value)
    return 1 if value >= 1 else 0


def _accuracy(text):
    """Empty for the default, a number for a tolerance, three numbers split by ';' for a grid, each read as
    X_BrantelPrice reads the accuracy's cell or a fixed grid's cells."""
    if text == "":
        return None
    parts = [p.strip() for p in text.split(";")]
    if len(parts) == 1:
        finding = _text_finding(text)
        if finding is not None:
            what = "a text" if finding.startswith("a text that") else finding.split(":")[0]
            try:
                _brantel.refuse_accuracy(what)
            except ValueError as e:
                raise RowError(str(e)) from None
        return float(text)
    if len(parts) != len(_brantel.GRID_ROW_NAMES):
        # A range of another shape: the request refuses it by its shape, unread.
        return [math.nan] * len(parts)
    return [_cell_number(p, "accuracy: %s (row %d)" % (name, k + 1))
            for k, (p, name) in enumerate(zip(parts, _brantel.GRID_ROW_NAMES))]


def _schedule_number(text, label):
    """A number of a schedule's cell; an empty one is a blank cell (NaN), which the pricing names."""
    if text == "":
        return math.nan
    finding = _text_finding(text)
    if finding is not None:
        raise RowError("Err: %s is %s" % (label, finding))
    return float(text)


def _cash_dividends(text):
    """"t:D;t:D" as [(t, D), ...]; empty for none."""
    if text == "":
        return None
    pairs = []
    for k, part in enumerate(text.split(";")):
        fields = [f.strip() for f in part.split(":")]
        if len(fields) != 2:
            raise RowError("Err: dividends: item %d %s is not time:amount (such as 0.5:2;1.5:2)"
                           % (k + 1, _quoted(part.strip())))
        pairs.append(tuple(_schedule_number(f, "dividends: %s (item %d)" % (name, k + 1))
                           for f, name in zip(fields, ("time", "amount"))))
    return pairs


def _dates(text, column):
    """A whole number n as an int, or "t;t;t" as a list of times; None when empty."""
    if text == "":
        return None
    if re.fullmatch(r"\+?\d+", text):
        return int(text)
    return [_schedule_number(p.strip(), "%s: time (item %d)" % (column, k + 1)) for k, p in enumerate(text.split(";"))]


def _jumps(row):
    """(intensity, mean, vol) of the jump columns, None when all are empty; an empty one among given ones is
    a blank cell, which the pricing names."""
    cells = [row.get(c, "") for c in JUMP_COLUMNS]
    if not any(cells):
        return None
    names = ("jump intensity", "jump mean", "jump volatility")
    return tuple(_schedule_number(text, "model: %s (row %d)" % (name, k + 10))
                 for k, (text, name) in enumerate(zip(cells, names)))


_PIECE_FIELDS = ("end time", "kappa", "theta", "sigma", "rho")


def _pieces(text):
    """"t:k:th:s:r;..." as [(t, k, th, s, r), ...]; None when empty."""
    if text == "":
        return None
    rows = []
    for k, part in enumerate(text.split(";")):
        fields = [f.strip() for f in part.split(":")]
        if len(fields) != len(_PIECE_FIELDS):
            raise RowError("Err: pieces: item %d %s is not end:kappa:theta:sigma:rho (such as 0.5:2:0.04:0.3:-0.7)"
                           % (k + 1, _quoted(part.strip())))
        rows.append(tuple(_schedule_number(f, "pieces: %s (item %d)" % (name, k + 1))
                          for f, name in zip(fields, _PIECE_FIELDS)))
    return rows


def _read_curve(path, shown):
    """The curves argument of a curve file with the columns time, rate and optionally dividend."""
    try:
        with open(path, newline="", encoding="utf-8-sig") as f:
            lines = [cells for cells in csv.reader(f) if any(c.strip() for c in cells)]
    except OSError as e:
        raise RowError("Err: curve %s: %s" % (shown, e.strerror or e)) from None
    except (UnicodeDecodeError, csv.Error) as e:
        raise RowError("Err: curve %s: not a CSV file in UTF-8: %s" % (shown, e)) from None
    if not lines:
        raise RowError("Err: curve %s: the file is empty; it needs a header time,rate[,dividend] and a row a pillar"
                       % shown)
    names = [h.strip().lower() for h in lines[0]]
    if names[:2] != ["time", "rate"] or names[2:] not in ([], ["dividend"]):
        raise RowError("Err: curve %s: the header must be time,rate or time,rate,dividend, got %s"
                       % (shown, ",".join(lines[0])))
    if len(lines) == 1:
        raise RowError("Err: curve %s: no pillars below the header" % shown)
    columns = {name: [] for name in names}
    for line, cells in enumerate(lines[1:], start=2):
        if len(cells) > len(names) and any(c.strip() for c in cells[len(names):]):
            raise RowError("Err: curve %s: line %d has more cells than the header" % (shown, line))
        for k, name in enumerate(names):
            text = cells[k].strip() if k < len(cells) else ""
            columns[name].append(_schedule_number(text, "curve %s: %s (line %d)" % (shown, name, line)))
    return {"times": columns["time"], "rates": columns["rate"], "dividends": columns.get("dividend")}


def _curve(text, folder, cache):
    """The curves argument of the curve column: a file's path, relative to the book's folder."""
    if text == "":
        return None
    path = os.path.join(folder or "", text)
    if cache is None:
        return _read_curve(path, text)
    if path not in cache:
        try:
            cache[path] = _read_curve(path, text)
        except RowError as e:
            cache[path] = e
    if isinstance(cache[path], RowError):
        raise RowError(str(cache[path]))
    return cache[path]


def make_trade(row, folder=None, curve_files=None):
    """The arguments of brantel.price for a row, as a dict; RowError when a cell cannot be read. A curve file
    is found relative to folder (the book's), read once a path when curve_files (a dict) is given."""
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
        "curves": _curve(row.get("curve", ""), folder, curve_files),
        "dividends": _cash_dividends(row.get("dividends", "")),
        "monitoring": _dates(row.get("monitoring", ""), "monitoring"),
        "exercise": _dates(row.get("exercise", ""), "exercise"),
        "jumps": _jumps(row),
        "pieces": _pieces(row.get("pieces", "")),
    }


def result_columns(with_scenario, risk_columns=()):
    return ["id"] + (["scenario"] if with_scenario else []) + list(FIGURES) + list(risk_columns) + ["error_text"]


class ResultWriter:
    """Writes result rows in the book's order as they come, in any order: a row
    waits only for the rows before it. Floats are written to round-trip exactly."""

    def __init__(self, stream, with_scenario, risk_columns=()):
        self.stream = stream
        self.writer = csv.DictWriter(stream, fieldnames=result_columns(with_scenario, risk_columns),
                                     lineterminator="\n", extrasaction="ignore")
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
