#!/usr/bin/python3
"""Checks examples/brantel-example.xlsx: it is what examples/make-example-workbook.py
writes (cell by cell, names and array ranges; not byte for byte), its input ranges
are labelled and hold the model's nine numbers and the four settings, each
product sheet enters X_Brantel as an array formula over a range the size of the
result table, and each such formula, with the cells it refers to written in as
literals, prices through xlhost and the built add-in into a table of that size;
the X_BrantelPrice sheets' columns price into six cells each. The sheets of its
schedule (curves, cash dividends, dates) are checked for what they show: a
European under a curve whose zero rate at maturity is the model's prices as
under the flat rate, call less put after cash dividends is the spot less the
dividends' and the strike's present values, and a barrier watched at fewer dates
and a put with more exercise dates are worth more.

    check_workbook.py WORKBOOK GENERATOR XLHOST ADDIN"""

import json
import math
import re
import subprocess
import sys
import tempfile
from pathlib import Path

from openpyxl import load_workbook
from openpyxl.utils import get_column_letter
from openpyxl.utils.cell import range_boundaries

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


def content(wb):
    """Everything a user sees of a workbook: sheets, cells, array formulas, names."""
    sheets = {}
    for ws in wb.worksheets:
        cells = {c.coordinate: c.value for row in ws.iter_rows() for c in row if c.value is not None}
        sheets[ws.title] = (cells, dict(ws.formula_attributes))
    names = {d.name: d.attr_text for d in wb.defined_names.definedName}
    return wb.sheetnames, sheets, names


def named_cells(wb, name):
    """The cells of a workbook-level name such as Inputs!$B$8:$B$16, top to bottom."""
    target = {d.name: d.attr_text for d in wb.defined_names.definedName}.get(name)
    if not check(target is not None, "no named range " + name):
        return None, []
    sheet, ref = target.split("!")
    ws = wb[sheet]
    left, top, right, bottom = range_boundaries(ref.replace("$", ""))
    check(left == right, "%s (%s) is not a single column" % (name, target))
    return ws, [ws.cell(r, left) for r in range(top, bottom + 1)]


MODEL_LABELS = ["spot", "interest rate", "dividend", "maturity", "mean-reversion", "long-run variance",
                "volatility of variance", "correlation", "today's variance"]
SETTING_LABELS = ["variance intervals", "log-spot intervals", "time steps", "solver"]


def check_inputs(wb):
    settings = []
    for name, labels in (("Model", MODEL_LABELS), ("Settings", SETTING_LABELS)):
        ws, cells = named_cells(wb, name)
        check(len(cells) == len(labels), "%s has %d cells, wants %d" % (name, len(cells), len(labels)))
        for cell, label in zip(cells, labels):
            shown = str(ws.cell(cell.row, cell.column - 1).value or "").lower()
            check(label in shown, "%s!%s is labelled %r, wants a label with %r" % (ws.title, cell.coordinate, shown, label))
            check(isinstance(cell.value, (int, float)), "%s!%s holds %r, not a number" % (ws.title, cell.coordinate,
                                                                                          cell.value))
        if name == "Settings":
            settings = [c.value for c in cells]
            check(all(isinstance(v, int) for v in settings), "the settings are not whole numbers: %r" % settings)
    check("X_Brantel" in " ".join(str(c.value) for c in wb["Inputs"]["A"] if c.value), "the first sheet has no note")
    return settings


def literal(value):
    if isinstance(value, str):
        return '"' + value.replace('"', '""') + '"'
    return repr(value)


def resolved(wb, ws, formula, function="X_Brantel"):
    """The formula with every name and cell reference replaced by its value and
    every range of the sheet ($H$3:$J$5) by an array of its values; a blank
    cell becomes an omitted argument, as an empty one stays."""
    match = re.fullmatch(r"=%s\((.*)\)" % function, formula)
    if not check(match is not None, "%s: %r does not call %s" % (ws.title, formula, function)):
        return None
    arguments = []
    for argument in match.group(1).split(","):
        if argument == "":
            arguments.append("")
        elif re.fullmatch(r"[A-Z]+[0-9]+", argument):
            value = ws[argument].value
            arguments.append("" if value is None else literal(value))
        elif re.fullmatch(r"\$[A-Z]+\$[0-9]+:\$[A-Z]+\$[0-9]+", argument):
            rows = ws[argument.replace("$", "")]
            check(all(c.value is not None for row in rows for c in row), "%s: a blank cell in %s" % (ws.title, argument))
            arguments.append("{" + ";".join(",".join(literal(c.value) for c in row) for row in rows) + "}")
        else:
            _, cells = named_cells(wb, argument)
            arguments.append("{" + ";".join(literal(c.value) for c in cells) + "}")
    return "=%s(" % function + ",".join(arguments) + ")"


def array_formulas(ws):
    return {k: v for k, v in ws.formula_attributes.items() if v.get("t") == "array"}


def check_product(wb, ws, settings, xlhost, addin):
    arrays = array_formulas(ws)
    if not check(len(arrays) == 1, "%s has %d array formulas, wants 1" % (ws.title, len(arrays))):
        return
    (corner, attributes), = arrays.items()
    left, top, right, bottom = range_boundaries(attributes["ref"])
    rows, columns = bottom - top + 1, right - left + 1
    check(ws.cell(top, left).coordinate == corner, "%s: the array does not start at its formula" % ws.title)
    check((rows, columns) == (settings[0] + 2, settings[1] + 2),
          "%s: the array %s is %d x %d; the settings make a table of %d x %d" %
          (ws.title, attributes["ref"], rows, columns, settings[0] + 2, settings[1] + 2))
    check(ws["B2"].value == ws.title, "%s: product cell B2 holds %r" % (ws.title, ws["B2"].value))
    check(ws["A9"].value == "Price" and ws["B9"].value == "=" + corner, "%s: no price cell pointing at the table" % ws.title)
    formula = resolved(wb, ws, ws[corner].value)
    if formula is None:
        return
    run = subprocess.run([xlhost, "--json", addin, formula], capture_output=True, text=True, timeout=600)
    lines = [json.loads(line) for line in run.stdout.splitlines() if line.startswith("{")]
    result = lines[-1] if lines else {}
    if not check(run.returncode == 0 and result.get("type") == "array",
                 "%s: %s gives %s %s" % (ws.title, formula, run.stdout.strip()[:300], run.stderr.strip())):
        return
    check((result["rows"], result["columns"]) == (rows, columns),
          "%s: the result is %d x %d, the array range %d x %d" % (ws.title, result["rows"], result["columns"], rows,
                                                                   columns))
    price = result["values"][0][0]
    sensible = 0 < price < (1 if ws.title == "DNT" else ws["B4"].value)
    check(sensible, "%s: price %r is not between 0 and the %s" % (ws.title, price,
                                                                 "payout 1" if ws.title == "DNT" else "strike"))
    print("%s: %s -> %d x %d table, price %.6g" % (ws.title, formula, rows, columns, price))


def price_columns(wb, ws, arrays):
    """Each array formula as a column of six cells under a Price label: (its column, its X_BrantelPrice formula
    or None where it does not resolve)."""
    for corner, attributes in sorted(arrays.items()):
        left, top, right, bottom = range_boundaries(attributes["ref"])
        check((bottom - top + 1, right - left + 1) == (6, 1), "%s: %s is not six cells in a column" %
              (ws.title, attributes["ref"]))
        check(ws.cell(top, 1).value == "Price", "%s: the first result row is not labelled Price" % ws.title)
        yield left, resolved(wb, ws, ws[corner].value, "X_BrantelPrice")


def check_greeks(wb, ws, xlhost, addin):
    """Each product's X_BrantelPrice column: six cells, priced through xlhost."""
    arrays = array_formulas(ws)
    check(len(arrays) == 3, "%s has %d array formulas, wants one per product" % (ws.title, len(arrays)))
    for left, formula in price_columns(wb, ws, arrays):
        if formula is None:
            continue
        values = price_through_host(xlhost, addin, formula, ws.title)
        if values is None:
            continue
        price, error = values[0], values[5]
        product = ws.cell(2, left).value
        bound = 1 if product in ("DNT", "Touch") else ws.cell(4, left).value
        check(0 < price < bound and 0 <= error <= 1e-3,
              "%s: %s gives price %r and error estimate %r" % (ws.title, formula, price, error))
        print("%s: %s -> price %.6g, error estimate %.2g" % (ws.title, formula, price, error))


def price_through_host(xlhost, addin, formula, where):
    """The six numbers of an X_BrantelPrice formula through xlhost, or None (a failure noted)."""
    run = subprocess.run([xlhost, "--json", addin, formula], capture_output=True, text=True, timeout=600)
    lines = [json.loads(line) for line in run.stdout.splitlines() if line.startswith("{")]
    result = lines[-1] if lines else {}
    if not check(run.returncode == 0 and result.get("type") == "array" and
                 (result.get("rows"), result.get("columns")) == (6, 1),
                 "%s: %s gives %s %s" % (where, formula, run.stdout.strip()[:300], run.stderr.strip())):
        return None
    return [row[0] for row in result["values"]]


def model_values(wb):
    _, cells = named_cells(wb, "Model")
    return [c.value for c in cells]


def rises(ws, columns):
    """Each price above the one to its left by more than both error estimates."""
    for (left, low), (right, high) in zip(columns, columns[1:]):
        check(high[0] - low[0] > low[5] + high[5], "%s: %s's price %r (estimate %.2g) is not above %s's %r (estimate "
              "%.2g)" % (ws.title, right, high[0], high[5], left, low[0], low[5]))


def check_schedule(wb, ws, xlhost, addin):
    """Each column of a schedule sheet prices into six cells through xlhost, and the sheet shows what it says."""
    arrays = array_formulas(ws)
    check(len(arrays) >= 3, "%s has %d array formulas" % (ws.title, len(arrays)))
    columns = []
    for left, formula in price_columns(wb, ws, arrays):
        values = price_through_host(xlhost, addin, formula, ws.title) if formula else None
        if values is None:
            continue
        product = ws.cell(2, left).value
        check(0 < values[0] < ws.cell(4, left).value and 0 <= values[5] <= 1e-3,
              "%s: %s gives price %r and error estimate %r" % (ws.title, formula, values[0], values[5]))
        print("%s: %s -> price %.6g, error estimate %.2g" % (ws.title, formula, values[0], values[5]))
        columns.append((get_column_letter(left), values, formula, product))
    if len(columns) != len(arrays):
        return
    spot, rate, _, maturity = model_values(wb)[:4]
    if ws.title == "Rate curves":
        # The curve's zero rates at maturity are the model's: each European as without the curve.
        for letter, values, formula, _ in columns:
            flat = price_through_host(xlhost, addin, re.sub(r",\{[^}]*\},,[^,)]*\)$", ")", formula), ws.title)
            if flat is not None:
                check(abs(values[0] - flat[0]) <= values[5] + flat[5] + 1e-9,
                      "%s: %s's price %r under the curve, %r under the flat rate" % (ws.title, letter, values[0],
                                                                                     flat[0]))
    elif ws.title == "Cash dividends":
        (_, call, _, _), (_, put, _, _) = columns[:2]
        dividends = [(row[0].value, row[1].value) for row in ws["H3:I4"]]
        strike = ws["B4"].value
        parity = spot - sum(d * math.exp(-rate * t) for t, d in dividends) - strike * math.exp(-rate * maturity)
        check(abs(call[0] - put[0] - parity) <= call[5] + put[5],
              "%s: call %r less put %r is not %r within the estimates" % (ws.title, call[0], put[0], parity))
        check(columns[2][1][0] > put[0] - put[5], "%s: the American put is below the European" % ws.title)
    elif ws.title == "Discrete monitoring":
        # Always, weekly, monthly: fewer dates, less knocked out.
        rises(ws, [(letter, values) for letter, values, _, _ in columns])
    elif ws.title in ("Jumps", "Pieces"):
        # The formula's European and the scheme's agree within their estimates; the American put lies above
        # the European put.
        (_, formula_price, _, _), (_, scheme, _, _) = columns[:2]
        check(abs(formula_price[0] - scheme[0]) <= formula_price[5] + scheme[5],
              "%s: the formula's %r and the scheme's %r differ by more than their estimates" %
              (ws.title, formula_price[0], scheme[0]))
        if ws.title == "Jumps":
            check(columns[2][1][0] > formula_price[0] + columns[2][1][5],
                  "%s: the American put is not above the European" % ws.title)
    elif ws.title == "Bermudan":
        # European, two exercise dates and maturity, four quarterly dates, American.
        rises(ws, [(letter, values) for letter, values, _, _ in columns])


SCHEDULE_SHEETS = ["Rate curves", "Cash dividends", "Discrete monitoring", "Bermudan", "Jumps", "Pieces"]


def main():
    workbook, generator, xlhost, addin = sys.argv[1:5]
    committed = load_workbook(workbook)
    with tempfile.TemporaryDirectory() as scratch:
        fresh_path = Path(scratch) / "fresh.xlsx"
        subprocess.run([sys.executable, generator, str(fresh_path)], check=True)
        fresh = load_workbook(fresh_path)
    check(content(committed) == content(fresh),
          "%s is not what %s writes: run it and commit the file" % (workbook, generator))
    check(committed.sheetnames == ["Inputs", "Vanilla", "Barrier", "DNT", "Price and greeks", "American and barriers"] +
          SCHEDULE_SHEETS,
          "sheets: %r" % committed.sheetnames)
    settings = check_inputs(committed)
    if len(settings) == 4:
        for name in committed.sheetnames[1:4]:
            check_product(committed, committed[name], settings, xlhost, addin)
    for name in ("Price and greeks", "American and barriers"):
        if name in committed.sheetnames:
            check_greeks(committed, committed[name], xlhost, addin)
    for name in SCHEDULE_SHEETS:
        if name in committed.sheetnames:
            check_schedule(committed, committed[name], xlhost, addin)
    for f in failures:
        print("FAILED:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
