#!/usr/bin/python3
"""Writes examples/brantel-example.xlsx: an input sheet with the model and the
settings as named ranges, one sheet per product that calls X_Brantel over a
range large enough for the whole result table, a sheet that prices the
three products with their greeks through X_BrantelPrice, one that prices a
desk's others the same way: an American put, an up-and-out call, a one-touch,
four that use X_BrantelPrice's last arguments: a rate curve, cash
dividends, a barrier watched at dates and a Bermudan's exercise dates, and two
for the model's extensions: Bates's jumps and piecewise parameters.

    examples/make-example-workbook.py [OUTPUT]

Needs Debian's python3-openpyxl. The layout below is also read by the workbook's
test (tests/examples/check_workbook.py), which regenerates it and compares."""

import datetime
import sys
from pathlib import Path

from openpyxl import Workbook
from openpyxl.styles import Alignment, Font, PatternFill
from openpyxl.utils import get_column_letter
from openpyxl.workbook.defined_name import DefinedName

# (label, value, unit, sensible range): rows of the Model range, top to bottom.
MODEL = [
    ("Spot S0", 100, "price", "> 0"),
    ("Interest rate r", 0.05, "per year, continuous", "-0.05 to 0.2"),
    ("Dividend yield q", 0, "per year, continuous", "0 to 0.1"),
    ("Maturity T", 1, "years", "0.05 to 10"),
    ("Mean-reversion speed kappa", 2, "per year", "0.1 to 10"),
    ("Long-run variance theta", 0.04, "volatility squared", "0.005 to 0.5"),
    ("Volatility of variance sigma", 0.3, "variance per square root of a year", "0.05 to 1.5"),
    ("Correlation rho", -0.7, "none", "-0.95 to 0.5"),
    ("Today's variance v0", 0.04, "volatility squared", "0.005 to 0.5"),
]

# Rows of the Settings range. 20 x 60 intervals price in a fraction of a second.
SETTINGS = [
    ("Variance intervals", 20, "whole number", "20 to 80"),
    ("Log-spot intervals", 60, "whole number", "60 to 240"),
    ("Time steps", 50, "whole number", "50 to 200 per year"),
    ("Solver", 0, "0 own GMRES, 1 library GMRES, other CGS", "0"),
]

# One sheet per product: (sheet, call/put, strike, lower barrier, upper barrier, rebate, what it is).
PRODUCTS = [
    ("Vanilla", 1, 100, 0, 0, 0, "European call (callPut 1; 0 for a put). The barriers and the rebate are not read."),
    ("Barrier", 1, 100, 80, 125, 0,
     "Double knock-out call: dies when the spot touches 80 or 125 and then pays the rebate."),
    ("DNT", 1, 100, 80, 125, 0,
     "Double no-touch: pays 1 at maturity unless the spot touches 80 or 125. Call/put and rebate are not read; "
     "the strike only shapes the grid."),
]

# The sheets of X_BrantelPrice: one column of terms and one six-row result per product.
GREEKS_SHEET = "Price and greeks"
# (product, call/put, strike, lower barrier, upper barrier, rebate); None is a blank cell: no barrier, no rebate.
DESK_SHEET = "American and barriers"
DESK_PRODUCTS = [
    ("American", 0, 100, 0, 0, 0),
    ("Barrier", 1, 100, None, 120, 0),
    ("Touch", 1, 100, None, 120, None),
]
DESK_NOTE = ("An American put (early exercise at any time), an up-and-out call (knocked out at 120; a blank lower "
             "barrier is none) and a one-touch (pays 1 at maturity if the spot has touched 120).")
GREEKS_TERMS = ["Product", "Call (1) or put (0)", "Strike", "Lower barrier", "Upper barrier", "Rebate",
                              "Accuracy (blank: 1e-5 x spot)"]
GREEKS_ROWS = [
    ("Price", "currency"),
    ("Delta dV/dS", "per unit of spot"),
    ("Gamma d2V/dS2", "per unit of spot squared"),
    ("Vega dV/d(sqrt v0)", "per unit of volatility (1.00 = 100%)"),
    ("Theta dV/dt", "per year of calendar time"),
    ("Error estimate", "absolute, of the price"),
]
GREEKS_FIRST_RESULT_ROW = 2 + len(GREEKS_TERMS) + 2

# The sheets of X_BrantelPrice's schedule: the terms above, then the method and the dates, one column a
# contract; a sheet's table of curves, dividends or dates to the right (its first row the header).
SCHEDULE_TERMS = GREEKS_TERMS + ["Method (blank: auto)", "Dates: a count, or blank"]
SCHEDULE_FIRST_RESULT_ROW = 2 + len(SCHEDULE_TERMS) + 2
SCHEDULE_TABLE_COLUMN = 8  # H
# (title, heading, [(terms: product to accuracy, method, dates count), ...], the argument the table fills
# ("curves", "dividends" or "dates", None for none), its header and rows, the columns that read it, note)
SCHEDULE_SHEETS = [
    ("Rate curves", "X_BrantelPrice(..., method, curves): a zero-rate curve instead of the model's flat rate",
     [(("Vanilla", 1, 100, None, None, None, None), None, None),
      (("Vanilla", 1, 100, None, None, None, None), "pde", None),
      (("Vanilla", 0, 100, None, None, None, None), None, None)],
     "curves", ["Time", "Zero rate", "Dividend yield"], [(0.25, 0.03, 0), (0.5, 0.04, 0), (1, 0.05, 0)], (0, 1, 2),
     "Each row of the curve: a time in years and the zero rates to it (continuous; the yield column may be left "
     "out, for the model's). Its zero rate at maturity is the model's 5 %, so a European is worth what it is under "
     "the flat rate: the formula (method blank) takes the zero rates at maturity, the scheme (\"pde\") follows the "
     "curve through time (its theta, in calendar time, sees the nearer rates)."),
    ("Cash dividends", "X_BrantelPrice(..., method, , dividends): the spot drops by each cash amount at its time",
     [(("Vanilla", 1, 100, None, None, None, None), None, None),
      (("Vanilla", 0, 100, None, None, None, None), None, None),
      (("American", 0, 100, None, None, None, None), None, None)],
     "dividends", ["Time", "Amount"], [(0.25, 1), (0.75, 1)], (0, 1, 2),
     "Each row: a time in years and the amount paid in cash (a drop of the spot by it). The scheme prices them "
     "(method blank or \"pde\"; the formula has none). Call less put is the spot less the dividends' and the "
     "strike's present values."),
    ("Discrete monitoring", "X_BrantelPrice(..., method, , , dates): a barrier watched only at its dates",
     [(("Barrier", 1, 100, None, 120, None, None), None, None),
      (("Barrier", 1, 100, None, 120, None, None), None, 52),
      (("Barrier", 1, 100, None, 120, None, None), None, 12)],
     None, None, None, (),
     "An up-and-out call (knocked out at 120) watched always (dates blank), at 52 weekly dates and at 12 monthly "
     "dates, equally spaced up to maturity: the fewer the dates, the less often it is knocked out and the more it "
     "is worth. A range of times instead of a count watches at those times."),
    ("Bermudan", "X_BrantelPrice(\"Bermudan\", ..., dates): early exercise at the dates only",
     [(("Vanilla", 0, 100, None, None, None, None), None, None),
      (("Bermudan", 0, 100, None, None, None, None), None, None),
      (("Bermudan", 0, 100, None, None, None, None), None, 4),
      (("American", 0, 100, None, None, None, None), None, None)],
     "dates", ["Exercise time"], [(0.5,), (0.75,)], (1,),
     "Puts: European, Bermudan at the times of the table (column C; maturity is always an exercise date), "
     "Bermudan at 4 quarterly dates (column D), American. More exercise dates are worth more."),
    ("Jumps", "X_BrantelPrice(product, model with rows 10 to 12, ...): Bates's lognormal jumps of the spot",
     [(("Vanilla", 0, 100, None, None, None, None), None, None),
      (("Vanilla", 0, 100, None, None, None, None), "pde", None),
      (("American", 0, 100, None, None, None, None), None, None),
      (("Barrier", 1, 100, 85, None, None, None), None, None)],
     "model", ["Model with jumps"], [(row[1],) for row in MODEL] + [(0.5,), (-0.1,), (0.15,)], (0, 1, 2, 3),
     "The model of the Inputs sheet with three more rows (column H): the jumps' intensity (0.5 a year), the "
     "log-jump's mean (-0.1) and volatility (0.15). A European put by the formula (method blank) and by the "
     "scheme (\"pde\") agree within their estimates; the scheme prices the American put and the down-and-out "
     "call with the jumps' integral."),
    ("Pieces", "X_BrantelPrice(..., method, , , , pieces): kappa, theta, sigma, rho constant on intervals of time",
     [(("Vanilla", 1, 100, None, None, None, None), None, None),
      (("Vanilla", 1, 100, None, None, None, None), "pde", None),
      (("American", 0, 100, None, None, None, None), None, None)],
     "pieces", ["End time", "kappa", "theta", "sigma", "rho"],
     [(0.25, 2, 0.04, 0.3, -0.7), (0.5, 1.5, 0.06, 0.5, -0.6), (2, 1, 0.09, 0.7, -0.5)], (0, 1, 2),
     "Each row: a piece's end in years and its kappa, theta, sigma, rho (the last piece holds to maturity; the "
     "model's rows 5 to 8 are then not read). The formula (method blank) and the scheme (\"pde\") agree within "
     "their estimates."),
]

MODEL_FIRST_ROW = 8
SETTINGS_FIRST_ROW = MODEL_FIRST_ROW + len(MODEL) + 3
TERMS = ["Product", "Call (1) or put (0)", "Strike", "Lower barrier", "Upper barrier", "Rebate"]
TABLE_CORNER = (2, 4)  # row, column of the result table's top-left cell (D2)

NOTE = [
    "brantel example workbook: Heston prices by finite elements",
    "Load the add-in first (File > Options > Add-ins > Manage Excel Add-ins > Browse, choose brantel.xll): "
    "until then the tables show #NAME?.",
    "This sheet holds the model (named range Model) and the grid settings (named range Settings). "
    "Each product sheet calls X_Brantel(product, Model, Settings, callPut, strike, lowerBarrier, upperBarrier, rebate) "
    "as an array formula.",
    "Its result table: the price in the top-left cell, the variance grid down the first column, the spot grid along "
    "the first row, the value at every grid node in the body.",
    "Changing the intervals changes the table's size: re-enter the array formula over (variance intervals + 2) rows "
    "and (log-spot intervals + 2) columns.",
    "The sheet 'Price and greeks' prices the same three products with X_BrantelPrice: the price to an absolute error "
    "of 1e-5 x spot, its greeks and an error estimate, six cells a product; it reads Model, not Settings.",
    "The sheet 'American and barriers' does the same for an American put, an up-and-out call and a one-touch.",
    "The sheets 'Rate curves', 'Cash dividends', 'Discrete monitoring' and 'Bermudan' use X_BrantelPrice's last "
    "arguments: curves, dividends and dates (a table in column H, or a count of dates in row 10).",
    "The sheet 'Jumps' adds Bates's jumps as three more model rows; 'Pieces' gives kappa, theta, sigma and rho "
    "piece by piece in time (X_BrantelPrice's 13th argument).",
]

BOLD = Font(bold=True)
INPUT = PatternFill("solid", fgColor="FFF2CC")


def table_range():
    """The cells of the result table for the settings above, e.g. D2:BM23."""
    rows = SETTINGS[0][1] + 2
    columns = SETTINGS[1][1] + 2
    top, left = TABLE_CORNER
    return "%s%d:%s%d" % (get_column_letter(left), top, get_column_letter(left + columns - 1), top + rows - 1)


def input_block(ws, first_row, title, rows):
    for k, header in enumerate((title, "value", "unit", "sensible range")):
        ws.cell(first_row - 1, 1 + k, header).font = BOLD
    for k, (label, value, unit, sensible) in enumerate(rows):
        r = first_row + k
        ws.cell(r, 1, label)
        ws.cell(r, 2, value).fill = INPUT
        ws.cell(r, 3, unit)
        ws.cell(r, 4, sensible)
    return "Inputs!$B$%d:$B$%d" % (first_row, first_row + len(rows) - 1)


def inputs_sheet(wb):
    ws = wb.active
    ws.title = "Inputs"
    ws.cell(1, 1, NOTE[0]).font = Font(bold=True, size=14)
    for k, line in enumerate(NOTE[1:]):
        ws.cell(2 + k, 1, line)
    model = input_block(ws, MODEL_FIRST_ROW, "Model", MODEL)
    settings = input_block(ws, SETTINGS_FIRST_ROW, "Settings", SETTINGS)
    ws.column_dimensions["A"].width = 30
    ws.column_dimensions["B"].width = 10
    ws.column_dimensions["C"].width = 38
    ws.column_dimensions["D"].width = 20
    wb.defined_names.append(DefinedName("Model", attr_text=model))
    wb.defined_names.append(DefinedName("Settings", attr_text=settings))


def product_sheet(wb, name, call_put, strike, lower, upper, rebate, description):
    ws = wb.create_sheet(name)
    for k, (label, value) in enumerate(zip(TERMS, (name, call_put, strike, lower, upper, rebate))):
        ws.cell(2 + k, 1, label)
        ws.cell(2 + k, 2, value).fill = INPUT
    ws.cell(9, 1, "Price").font = BOLD
    ws.cell(9, 2, "=D2").font = BOLD
    ws.cell(11, 1, description).alignment = Alignment(wrap_text=True, vertical="top")
    ws.cell(1, 4, "X_Brantel's result table (array formula over %s)" % table_range()).font = BOLD
    ws.column_dimensions["A"].width = 20
    ws.column_dimensions["B"].width = 12
    corner = ws.cell(*TABLE_CORNER)
    corner.value = "=X_Brantel(B2,Model,Settings,B3,B4,B5,B6,B7)"
    ws.formula_attributes[corner.coordinate] = {"t": "array", "ref": table_range()}


def greeks_sheet(wb, title, products, note=None):
    ws = wb.create_sheet(title)
    ws.cell(1, 1, "X_BrantelPrice(product, Model, accuracy, callPut, strike, lowerBarrier, upperBarrier, rebate): "
            "price, greeks and error estimate, each a column of six cells").font = BOLD
    for k, label in enumerate(GREEKS_TERMS):
        ws.cell(2 + k, 1, label)
    for k, (label, unit) in enumerate(GREEKS_ROWS):
        ws.cell(GREEKS_FIRST_RESULT_ROW + k, 1, label).font = BOLD if k == 0 else Font()
        ws.cell(GREEKS_FIRST_RESULT_ROW + k, 5, unit)
    for j, terms in enumerate(products):
        column = 2 + j
        letter = get_column_letter(column)
        for k, value in enumerate(terms):
            ws.cell(2 + k, column, value).fill = INPUT
        ws.cell(2 + len(GREEKS_TERMS) - 1, column).fill = INPUT
        first, last = GREEKS_FIRST_RESULT_ROW, GREEKS_FIRST_RESULT_ROW + len(GREEKS_ROWS) - 1
        corner = ws.cell(first, column)
        corner.value = "=X_BrantelPrice({0}2,Model,{0}8,{0}3,{0}4,{0}5,{0}6,{0}7)".format(letter)
        ws.formula_attributes[corner.coordinate] = {"t": "array", "ref": "%s%d:%s%d" % (letter, first, letter, last)}
    if note:
        ws.cell(GREEKS_FIRST_RESULT_ROW + len(GREEKS_ROWS) + 1, 1, note)
    ws.column_dimensions["A"].width = 30
    for letter in "BCD":
        ws.column_dimensions[letter].width = 14
    ws.column_dimensions["E"].width = 36


def table_reference(first_row, rows, columns):
    left = get_column_letter(SCHEDULE_TABLE_COLUMN)
    right = get_column_letter(SCHEDULE_TABLE_COLUMN + columns - 1)
    return "$%s$%d:$%s$%d" % (left, first_row, right, first_row + rows - 1)


def schedule_sheet(wb, title, heading, contracts, argument, header, rows, readers, note):
    ws = wb.create_sheet(title)
    ws.cell(1, 1, heading + ": price, greeks and error estimate, each a column of six cells").font = BOLD
    for k, label in enumerate(SCHEDULE_TERMS):
        ws.cell(2 + k, 1, label)
    for k, (label, unit) in enumerate(GREEKS_ROWS):
        ws.cell(SCHEDULE_FIRST_RESULT_ROW + k, 1, label).font = BOLD if k == 0 else Font()
        ws.cell(SCHEDULE_FIRST_RESULT_ROW + k, 2 + len(contracts), unit)
    table = None
    if argument is not None:
        for j, name in enumerate(header):
            ws.cell(2, SCHEDULE_TABLE_COLUMN + j, name).font = BOLD
        for i, row in enumerate(rows):
            for j, value in enumerate(row):
                ws.cell(3 + i, SCHEDULE_TABLE_COLUMN + j, value).fill = INPUT
        table = table_reference(3, len(rows), len(header))
    method_row, dates_row = 2 + len(GREEKS_TERMS), 3 + len(GREEKS_TERMS)
    for j, (terms, method, dates) in enumerate(contracts):
        column = 2 + j
        letter = get_column_letter(column)
        for k, value in enumerate(terms + (method, dates)):
            ws.cell(2 + k, column, value).fill = INPUT
        schedule = {"curves": "", "dividends": "", "dates": "%s%d" % (letter, dates_row), "model": "Model",
                    "pieces": ""}
        if j in readers:
            schedule[argument] = table
        arguments = ["{0}2", schedule["model"], "{0}8", "{0}3", "{0}4", "{0}5", "{0}6", "{0}7",
                     "{0}%d" % method_row, schedule["curves"], schedule["dividends"], schedule["dates"]]
        if argument == "pieces":
            arguments.append(schedule["pieces"])
        first, last = SCHEDULE_FIRST_RESULT_ROW, SCHEDULE_FIRST_RESULT_ROW + len(GREEKS_ROWS) - 1
        corner = ws.cell(first, column)
        corner.value = "=X_BrantelPrice(" + ",".join(arguments).format(letter) + ")"
        ws.formula_attributes[corner.coordinate] = {"t": "array", "ref": "%s%d:%s%d" % (letter, first, letter, last)}
    ws.cell(SCHEDULE_FIRST_RESULT_ROW + len(GREEKS_ROWS) + 1, 1, note)
    ws.column_dimensions["A"].width = 30
    for j in range(len(contracts)):
        ws.column_dimensions[get_column_letter(2 + j)].width = 14
    ws.column_dimensions[get_column_letter(2 + len(contracts))].width = 36


def main():
    output = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).with_name("brantel-example.xlsx")
    wb = Workbook()
    # Fixed dates keep the file's content the same from one run to the next.
    wb.properties.created = wb.properties.modified = datetime.datetime(2024, 1, 1)
    wb.properties.creator = "examples/make-example-workbook.py"
    inputs_sheet(wb)
    for product in PRODUCTS:
        product_sheet(wb, *product)
    greeks_sheet(wb, GREEKS_SHEET, [product[:6] for product in PRODUCTS])
    greeks_sheet(wb, DESK_SHEET, DESK_PRODUCTS, DESK_NOTE)
    for sheet in SCHEDULE_SHEETS:
        schedule_sheet(wb, *sheet)
    wb.save(output)


if __name__ == "__main__":
    main()
