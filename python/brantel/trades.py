"""A book of trades in CSV: reading its rows into trades, writing the results."""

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


def read_book(path):
    """The rows of the book as dicts of texts by lower-case column name, in file order."""
    try:
        with open(path, newline="", encoding="utf-8-sig") as f:
            reader = csv.reader(f)
            header = next(reader, None)
            if header is None:
                raise BookError("%s: the book is empty: it has no header line; the columns are %s"
                                % (path, ", ".join(REQUIRED_COLUMNS)))
            names = [h.strip().lower() for h in header]
            for name in set(names):
                if name and names.count(name) > 1:
                    raise BookError("%s: the column %s appears %d times" % (path, name, names.count(name)))
            missing = [c for c in REQUIRED_COLUMNS if c not in names]
            if missing:
                raise BookError("%s: the book has no column %s; the columns needed are %s (accuracy and method optional)"
                                % (path, ", ".join(missing), ", ".join(REQUIRED_COLUMNS)))
            wanted = {c: names.index(c) for c in REQUIRED_COLUMNS + OPTIONAL_COLUMNS if c in names}
            rows = []
            for cells in reader:
                if not any(c.strip() for c in cells):
                    continue  # a blank line, as spreadsheets write at the end
                rows.append({c: (cells[k].strip() if k < len(cells) else "") for c, k in wanted.items()})
            return rows
    except OSError as e:
        raise BookError("%s: %s" % (path, e.strerror or e)) from None
    except (UnicodeDecodeError, csv.Error) as e:
        raise BookError("%s: not a CSV file in UTF-8: %s" % (path, e)) from None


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


def write_results(stream, rows, with_scenario):
    """rows: dicts with id, (scenario,) the figures or error_text. Floats are written to round-trip exactly."""
    writer = csv.DictWriter(stream, fieldnames=result_columns(with_scenario), lineterminator="\n",
                            extrasaction="ignore")
    writer.writeheader()
    for row in rows:
        writer.writerow(row)
