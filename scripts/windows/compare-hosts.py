#!/usr/bin/env python3
"""Runs the add-in's end-to-end cases with the Linux xlhost and, under Wine, with
the Windows xlhost.exe, checks the Windows answers and compares both: the same
lines, the same texts, numbers equal to 1e-12 relative (in a price column, 1e-9
relative to its largest number). Each build's own add-in path is read as one
placeholder, as the two paths differ by nature, and the functions'
registrations are compared in the order of their names."""

import argparse
import copy
import json
import math
import os
import subprocess
import sys
import tempfile

TOLERANCE = 1e-12
# A price column's greeks are differences of nodal values over grid spacings:
# they magnify the last bits in which the two systems' mathematical libraries
# round exp and log differently (seen: 1.5e-11 of the column's largest).
PRICE_COLUMN_TOLERANCE = 1e-9
MODEL = "{100;0.05;0;1;2;0.04;0.3;-0.7;0.04}"
SETTINGS = "{20;60;20;0}"


def call(product, model=MODEL, settings=SETTINGS, rest="1,100,80,120,0"):
    return f'=X_Brantel("{product}",{model},{settings},{rest})'


def price_call(product, accuracy="", model=MODEL, rest="1,100,0,0,0", method=None, schedule=None):
    """X_BrantelPrice; schedule is the text of its arguments after the method (curves, dividends, dates, pieces)."""
    tail = "" if method is None else f',"{method}"'
    if schedule is not None:
        tail = (tail or ",") + "," + schedule
    return f'=X_BrantelPrice("{product}",{model},{accuracy},{rest}{tail})'


def vol_call(arguments):
    return f"=X_BrantelImpliedVol({arguments})"


def calibrate_call(arguments):
    return f"=X_BrantelCalibrate({arguments})"


# The DAX surface of data/dax-2002 as the defined name "quotes"; each host gets
# the file's path as it names files.
DAX_NAME = "quotes=<dax>"
DAX_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data", "dax-2002", "quotes.csv")
# QuantLib's accurate optimum on it: kappa, theta, sigma, rho, v0; and the sum of (100 x vol error)^2.
DAX_OPTIMUM = [15.66277, 0.07459126, 3.361928, -0.5114913, 0.1956615]
DAX_SUM_OF_SQUARES = 177.23333


# The analytic Heston price of the at-the-money call of MODEL.
ANALYTIC_CALL = 10.3942186
# The same to its last digits (QuantLib's AnalyticHestonEngine at its most accurate).
FORMULA_CALL = 10.394218565150158
# MODEL with Bates's jumps (intensity 0.5, log-jump mean -0.1, vol 0.15): QuantLib's Bates engine.
BATES_MODEL = "{100;0.05;0;1;2;0.04;0.3;-0.7;0.04;0.5;-0.1;0.15}"
BATES_CALL = 11.668165037083
# QuantLib's published call under piecewise kappa, theta, sigma, rho (its time-dependent Heston test).
PIECEWISE_MODEL = "{100;0;0;1.0849315068493151;1;0.16;0.01;0.5;0.1}"
PIECEWISE_PIECES = "{0.01,1,0.16,0.01,0.5;0.5,0.3,0.06,0.2,-0.75;2,4,0.36,0.6,-0.25}"
PIECEWISE_CALL = 17.43851162589377


def log_of(lines, name):
    return [line for line in lines if line.get("log") == name]


def results_of(lines):
    """The result lines, without the formula's place and text that each one carries."""
    return [{k: v for k, v in line.items() if k not in ("index", "formula")}
            for line in lines if "log" not in line and "call" not in line and "info" not in line]


def index_of(lines, test):
    return next((k for k, line in enumerate(lines) if test(line)), -1)


# Checks of the Windows answers alone; each returns a list of faults.
def registers_itself(run):
    regs = {reg["operands"][1]: reg["operands"] for reg in log_of(run.lines, "xlfRegister")}
    faults = []
    if sorted(regs) != ["X_Brantel", "X_BrantelCalibrate", "X_BrantelImpliedVol", "X_BrantelPrice",
                        "X_BrantelQuoteVega", "X_BrantelRisk"]:
        return [f"registrations {sorted(regs)}"]
    for ops in regs.values():
        if ops[0] != run.addin_path:
            faults.append(f"registered module {ops[0]!r}, not the add-in's own path {run.addin_path!r}")
    if regs["X_Brantel"][1:5] != ["X_Brantel", "PCPPJBBBB", "X_Brantel",
                                  "const char*, DataRange, DataRange, int32_t, double, double, double, double"]:
        faults.append(f"registration texts {regs['X_Brantel'][1:5]}")
    if regs["X_BrantelPrice"][1:5] != ["X_BrantelPrice", "PPPPPPPPPPPPPP$", "X_BrantelPrice",
                                       "product,model,accuracy,callPut,strike,lowerBarrier,upperBarrier,rebate,method,"
                                       "curves,dividends,dates,pieces"]:
        faults.append(f"registration texts {regs['X_BrantelPrice'][1:5]}")
    if regs["X_BrantelImpliedVol"][1:5] != ["X_BrantelImpliedVol", "PPPPPPPP$", "X_BrantelImpliedVol",
                                            "price,spot,rate,dividend,maturity,callPut,strike"]:
        faults.append(f"registration texts {regs['X_BrantelImpliedVol'][1:5]}")
    if regs["X_BrantelCalibrate"][1:5] != ["X_BrantelCalibrate", "PPPPPPP$", "X_BrantelCalibrate",
                                           "spot,quotes,start,model,breaks,piecewise"]:
        faults.append(f"registration texts {regs['X_BrantelCalibrate'][1:5]}")
    messages = [m["operands"] for m in log_of(run.lines, "xlcMessage")]
    if messages != [[True, "ExcelHost: Attaching"], [False, ""]]:
        faults.append(f"status bar {messages}")
    return faults


def names_itself(run):
    info = [line["info"] for line in run.lines if "info" in line]
    return [] if info == [{"type": "text", "value": "Pontix Test Addin"}] else [f"information {info}"]


def detaches(run):
    messages = [m["operands"] for m in log_of(run.lines, "xlcMessage")]
    return [] if messages[2:] == [[True, "ExcelHost: Detaching"], [False, ""]] else [f"status bar {messages}"]


def whole_table(run):
    results = results_of(run.lines)
    if len(results) != 1 or results[0].get("type") != "array":
        return [f"results {str(results)[:200]}"]
    table = results[0]
    faults = []
    if (table["rows"], table["columns"]) != (22, 62):
        faults.append(f"table of {table['rows']} x {table['columns']}")
    values = table["values"]
    if not all(isinstance(v, (int, float)) and not isinstance(v, bool) for row in values for v in row):
        faults.append("a cell that is no number")
    elif abs(values[0][0] - 10.39) > 0.05:
        faults.append(f"price {values[0][0]}")
    result = index_of(run.lines, lambda line: "type" in line)
    freed = index_of(run.lines, lambda line: line.get("call") == "xlAutoFree")
    if not 0 <= result < freed:
        faults.append("the table was not handed back with xlAutoFree after it was read")
    return faults


def text_holds(part, newline=True):
    def check(run):
        results = results_of(run.lines)
        if len(results) != 1 or results[0].get("type") != "text":
            return [f"results {str(results)[:200]}"]
        text = results[0]["value"]
        faults = [] if part in text else [f"text {text!r} lacks {part!r}"]
        if newline is not None and text.endswith("\n") != newline:
            faults.append(f"text {text!r} {'lacks' if newline else 'has'} a closing newline")
        return faults
    return check


def user_text(part):
    """A text of the newer functions: the message alone, no place in the sources, no closing newline."""
    holds = text_holds(part, newline=False)

    def check(run):
        faults = holds(run)
        for r in results_of(run.lines):
            text = r.get("value")
            if isinstance(text, str) and (" @ " in text or ".cpp" in text or " : Line " in text):
                faults.append(f"text {text!r} names a place in the sources")
        return faults
    return check


def long_text(run):
    name = "x" * 250
    expected = ('Err: unknown product "' + name)[:255]
    results = results_of(run.lines)
    return [] if results == [{"type": "text", "value": expected}] else [f"results {str(results)[:300]}"]


def price_column(tolerance, reference=ANALYTIC_CALL):
    def check(run):
        results = results_of(run.lines)
        if len(results) != 1 or results[0].get("type") != "array":
            return [f"results {str(results)[:200]}"]
        column = results[0]
        if (column["rows"], column["columns"]) != (6, 1):
            return [f"a column of {column['rows']} x {column['columns']}"]
        values = [row[0] for row in column["values"]]
        if not all(isinstance(v, (int, float)) and not isinstance(v, bool) for v in values):
            return [f"a cell that is no number: {values}"]
        return [] if abs(values[0] - reference) <= tolerance else [f"price {values[0]}"]
    return check


def price_columns(run, count):
    """The (price, error estimate) of each of count price columns, or the faults."""
    results = results_of(run.lines)
    if len(results) != count or any(r.get("type") != "array" or (r["rows"], r["columns"]) != (6, 1) for r in results):
        return None, [f"results {str(results)[:300]}"]
    columns = [[row[0] for row in r["values"]] for r in results]
    if not all(isinstance(v, (int, float)) and not isinstance(v, bool) for c in columns for v in c):
        return None, [f"a cell that is no number: {columns}"]
    return [(c[0], c[5]) for c in columns], []


def prices_rise(count):
    """Each price above the one before by more than both error estimates: a contract that gives the holder
    more (a barrier watched less often, more exercise dates) is worth more."""
    def check(run):
        prices, faults = price_columns(run, count)
        if faults:
            return faults
        for (low, low_error), (high, high_error) in zip(prices, prices[1:]):
            if not high - low > low_error + high_error:
                faults.append(f"price {high} (estimate {high_error}) not above {low} (estimate {low_error})")
        return faults
    return check


def cash_dividend_parity(spot, rate, maturity, strike, dividends):
    """A call and a put after cash dividends (time, amount): C - P = S - PV(dividends) - K e^(-rT) within the sum
    of their error estimates."""
    def check(run):
        prices, faults = price_columns(run, 2)
        if faults:
            return faults
        (call, call_error), (put, put_error) = prices
        forward_value = spot - sum(d * math.exp(-rate * t) for t, d in dividends) - strike * math.exp(-rate * maturity)
        if abs(call - put - forward_value) > call_error + put_error:
            faults.append(f"call {call} less put {put} is {call - put}, not {forward_value} within "
                          f"{call_error + put_error}")
        return faults
    return check


def black_price(call, spot, rate, dividend, maturity, strike, vol):
    s = vol * math.sqrt(maturity)
    forward = spot * math.exp((rate - dividend) * maturity)
    d1 = math.log(forward / strike) / s + s / 2
    sign = 1 if call else -1
    normal = lambda x: 0.5 * math.erfc(-x / math.sqrt(2))
    return sign * math.exp(-rate * maturity) * (forward * normal(sign * d1) - strike * normal(sign * (d1 - s)))


def volatilities_give_back(prices):
    """Each result is a volatility whose Black price is the case's price to 1e-12."""
    def check(run):
        results = results_of(run.lines)
        if len(results) != len(prices) or any(r.get("type") != "number" for r in results):
            return [f"results {str(results)[:300]}"]
        faults = []
        for r, (price, spot, rate, dividend, maturity, call, strike) in zip(results, prices):
            back = black_price(call, spot, rate, dividend, maturity, strike, r["value"])
            if abs(back - price) > 1e-12 * price:
                faults.append(f"volatility {r['value']} gives {back!r}, not {price!r}")
        return faults
    return check


def dax_optimum(count):
    """Each result is the column of twelve with QuantLib's optimum to four digits, nothing undetermined or held."""
    def check(run):
        results = results_of(run.lines)
        if len(results) != count or any(r.get("type") != "array" for r in results):
            return [f"results {str(results)[:300]}"]
        faults = []
        for r in results:
            values = [row[0] for row in r["values"]]
            if len(values) != 12:
                faults.append(f"a column of {len(values)}")
                continue
            for name, got, want in zip(("kappa", "theta", "sigma", "rho", "v0"), values, DAX_OPTIMUM):
                if abs(got - want) > 1e-4 * abs(want):
                    faults.append(f"{name} {got}, not {want}")
            sum_of_squares = values[7] * 1e4 * values[5] ** 2
            if values[7] != 104 or abs(sum_of_squares - DAX_SUM_OF_SQUARES) > 1e-3:
                faults.append(f"{values[7]} quotes, sum of squares {sum_of_squares}")
            if values[10] != 0 or values[11] != 0:
                faults.append(f"undetermined {values[10]}, bounds held {values[11]}")
        return faults
    return check


def same_texts(run):
    results = results_of(run.lines)
    if len(results) != 2 or results[0].get("type") != "text" or results[0] != results[1]:
        return [f"different results {str(results)[:300]}"]
    return []


def same_tables(run):
    results = results_of(run.lines)
    if len(results) != 2 or results[0].get("type") != "array" or results[0] != results[1]:
        return ["the numeric text and the number give different tables"]
    return []


CASES = [
    ("registration operands and status bar", ["--log"], [], registers_itself),
    ("add-in information", ["--info"], [], names_itself),
    ("removal", ["--log", "--remove"], [], detaches),
    ("the whole table of a vanilla", ["--log"], [call("Vanilla")], whole_table),
    ("one-cell model range", [], [call("Vanilla", model="5")],
     text_holds("model range needs 9 numbers in its first column, got 1")),
    ("omitted settings", [], [call("Vanilla", settings="")],
     text_holds("settings range needs 4 numbers in its first column, got 0")),
    ("blank cell in a range", [], [call("Vanilla", model="{100;0.05;;1;2;0.04;0.3;-0.7;0.04}")],
     text_holds("Unsupported conversion from xltypeNil\n")),
    ("#N/A in a range", [], [call("Vanilla", settings="{20;#N/A;20;0}")],
     text_holds("[pontix::v0_1_0::xlOper4::castValue]: Unsupported conversion from xltypeErr\n")),
    ("a text that is no number", [], [call("Vanilla", model='{100;0.05;"abc";1;2;0.04;0.3;-0.7;0.04}')],
     text_holds("bad lexical cast: source type value could not be interpreted as target", newline=False)),
    ("numeric text", [], [call("Vanilla", model='{100;0.05;0;1;2;0.04;0.3;-0.7;"0.04"}'), call("Vanilla")],
     same_tables),
    ("unknown product", [], [call("Digital")], text_holds('Err: unknown product "Digital"')),
    ("spot outside the barriers", [], [call("Barrier", rest="1,100,110,130,0")],
     text_holds("Err: interpolation failed @ Interpolation.cpp : Line ")),
    ("a table wider than a worksheet array", [], [call("Vanilla", settings="{1;70000;0;0}")],
     text_holds("worksheet array")),
    ("long failure text", [], [call("x" * 250)], long_text),
    ("barrier and no-touch tables, a put", [],
     [call("Barrier", rest="1,100,80,120,0"), call("DNT", rest="1,100,80,120,0.5"),
      call("Vanilla", rest="0,95,80,120,0")], None),
    ("price and greeks of a vanilla by the formula", [], [price_call("Vanilla")],
     price_column(1e-9, FORMULA_CALL)),
    ("price and greeks by the scheme at the default accuracy", [], [price_call("Vanilla", method="pde")],
     price_column(1e-3)),
    ("the formula refused for a no-touch", [], [price_call("DNT", rest="1,100,80,120,0", method="analytic")],
     user_text('Err: method: "analytic" prices only a European "Vanilla"; a "DNT" has no formula here')),
    ("implied volatilities of a call and a put", [],
     [vol_call("10.394218565150158,100,0.05,0,1,1,100"), vol_call("6.1,100,0.03,0.01,0.5,0,105")],
     volatilities_give_back([(10.394218565150158, 100, 0.05, 0, 1, True, 100), (6.1, 100, 0.03, 0.01, 0.5, False, 105)])),
    ("implied volatility of a price above its bound", [], [vol_call("100,100,0.05,0,1,1,90")],
     user_text("Err: price 100 is at or above the call's upper bound 100 (S e^(-qT)): no volatility gives it")),
    ("implied volatility with a blank spot", [], [vol_call("5,,0.05,0,1,1,100")],
     user_text("Err: spot is omitted")),
    ("the DAX calibration, without a start and from QuantLib's test start", ["--name", DAX_NAME],
     [calibrate_call("4468.17,quotes"), calibrate_call("4468.17,quotes,{1;0.1;0.5;-0.5;0.1}")], dax_optimum(2)),
    ("calibration to too few quotes", [], [calibrate_call("100,{1,80,0.3;1,90,0.27;1,100,0.25;1,110,0.24}")],
     user_text("Err: quotes: 4 quotes, at least 5 needed to fit the model's five numbers")),
    ("calibration to a quote with no Black price", [],
     [calibrate_call("100,{1,80,0.3;1,90,0.27;1,100,0.25;1,110,0.24;1,300,0.01}")],
     user_text("Err: quotes: row 5: the vol 0.01 at strike 300 and maturity 1 has no Black price to fit")),
    ("price and greeks on a fixed grid", [], [price_call("Vanilla", accuracy="{20;60;40}")], price_column(0.05)),
    ("sensitivities of a vanilla by the formula and of a barrier on a fixed grid; the quotes' of a call on the DAX "
     "surface", ["--name", DAX_NAME],
     [price_call("Vanilla").replace("=X_BrantelPrice(", "=X_BrantelRisk("),
      price_call("Barrier", accuracy="{12;36;24}", rest="0,100,80,0,0").replace("=X_BrantelPrice(", "=X_BrantelRisk("),
      '=X_BrantelQuoteVega(4468.17,quotes,,"Vanilla",1,4468.17,1,,,,0.03,0)'], None),
    ("price and greeks of a barrier, a no-touch and a put", [],
     [price_call("Barrier", rest="1,100,80,120,0"), price_call("DNT", rest="1,100,80,120,0"),
      price_call("Vanilla", accuracy="0.01", rest="0,95,0,0,0")], None),
    ("price and greeks of an American put, an up-and-out call, a one-touch and a knock-in", [],
     [price_call("American", rest="0,100,0,0,0"), price_call("Barrier", rest="1,100,0,120,0"),
      price_call("Touch", rest="1,100,,120"), price_call("KnockIn", rest="0,100,80,,1")], None),
    ("price and greeks of an unknown product", [], [price_call("Digital")],
     user_text('Err: unknown product "Digital": use "Vanilla", "American", "Bermudan", "Barrier", "KnockIn", "DNT" or '
               '"Touch"')),
    ("price and greeks with a blank model cell", [],
     [price_call("Vanilla", model="{100;0.05;;1;2;0.04;0.3;-0.7;0.04}")],
     user_text("Err: model: dividend yield (row 3) is blank")),
    ("price and greeks with a text for the strike", [], [price_call("Vanilla", rest='1,"abc",0,0,0')],
     user_text('Err: strike is a text that is not a number ("abc")')),
    ("a call under a rate curve by the formula (its zero rate at maturity is the model's)", [],
     [price_call("Vanilla", schedule="{0.5,0.02;1,0.05},,")], price_column(1e-9, FORMULA_CALL)),
    ("a call under a rate curve by the scheme", [], [price_call("Vanilla", method="pde", schedule="{0.5,0.02;1,0.05},,")],
     price_column(1e-3, FORMULA_CALL)),
    ("a call and a put after a cash dividend", [],
     [price_call("Vanilla", accuracy="0.001", rest="1,100,0,0,0", schedule=",{0.5,2},"),
      price_call("Vanilla", accuracy="0.001", rest="0,100,0,0,0", schedule=",{0.5,2},")],
     cash_dividend_parity(100, 0.05, 1, 100, [(0.5, 2)])),
    ("an up-and-out call watched always, weekly, and the call without a barrier", [],
     [price_call("Barrier", accuracy="0.001", rest="1,100,0,120,0"),
      price_call("Barrier", accuracy="0.001", rest="1,100,0,120,0", schedule=",,52"),
      price_call("Vanilla")], prices_rise(3)),
    ("a European, a Bermudan (quarterly) and an American put", [],
     [price_call("Vanilla", rest="0,100,0,0,0"),
      price_call("Bermudan", accuracy="0.001", rest="0,100,0,0,0", schedule=",,{0.25;0.5;0.75}"),
      price_call("American", accuracy="0.001", rest="0,100,0,0,0")], prices_rise(3)),
    ("a curve's times out of order", [], [price_call("Vanilla", schedule="{0.5,0.02;0.25,0.05},,")],
     user_text("Err: curves: time (row 2) must be after the row before (0.5), got 0.25")),
    ("dates for a vanilla", [], [price_call("Vanilla", schedule=",,4")],
     user_text('Err: dates: a "Vanilla" has no dates: they are a barrier\'s ("Barrier", "KnockIn", "DNT", "Touch") or '
               'a "Bermudan"\'s exercise dates; leave it blank')),
    ("a call with Bates's jumps by the formula", [], [price_call("Vanilla", model=BATES_MODEL)],
     price_column(1e-9, BATES_CALL)),
    ("a call under piecewise kappa, theta, sigma, rho by the formula", [],
     [price_call("Vanilla", model=PIECEWISE_MODEL, schedule=",,," + PIECEWISE_PIECES)],
     price_column(1e-9, PIECEWISE_CALL)),
    ("jumps refused beside a variance that does not diffuse", [],
     [price_call("American", model="{100;0.05;0;1;2;0.04;0;-0.7;0.04;0.5;-0.1;0.15}", rest="0,100,0,0,0")],
     user_text('Err: jumps on the scheme need a volatility of variance above 0; a European "Vanilla" takes them by '
               'the formula under "auto" or "analytic"')),
    ("price and greeks with a logical accuracy", [], [price_call("Vanilla", accuracy="TRUE")],
     text_holds("", newline=None)),
]


class Run:
    def __init__(self, command, addin_path):
        # Files, not pipes: Wine's helper processes would hold a pipe open after xlhost ends.
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            self.status = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                                         timeout=600).returncode
            out.seek(0)
            err.seek(0)
            text = out.read().decode(errors="replace")
            self.err = err.read().decode(errors="replace")
        self.lines = []
        self.unparsed = []
        for line in text.splitlines():
            try:
                parsed = json.loads(line)
                if isinstance(parsed, dict):
                    parsed.pop("seconds", None)  # a wall time: no two runs agree on it
                self.lines.append(parsed)
            except json.JSONDecodeError:
                self.unparsed.append(line)
        self.addin_path = addin_path


# Wine's own fault, not the add-in's: its client lost the connection to the
# wineserver before xlhost.exe ran. Such a run is taken again, and said so.
WINE_FAULT = "wine client error"


def wine_run(command, addin_path, attempts=3):
    for attempt in range(1, attempts + 1):
        run = Run(command, addin_path)
        if WINE_FAULT not in run.err or run.lines or attempt == attempts:
            return run
        print(f"       (Wine failed before xlhost.exe ran, attempt {attempt}: {run.err.strip()[:200]}; taken again)")


def placeholder(value, path):
    if isinstance(value, str):
        return value.replace(path, "<add-in>")
    if isinstance(value, list):
        return [placeholder(v, path) for v in value]
    if isinstance(value, dict):
        return {k: placeholder(v, path) for k, v in value.items()}
    return value


def largest_magnitude(values):
    return max((abs(v) for row in values for v in row if isinstance(v, (int, float)) and not isinstance(v, bool)),
               default=0.0)


class Comparison:
    def __init__(self):
        self.numbers = 0
        self.inexact = 0
        self.largest = 0.0

    def differences(self, a, b, where="$", by_array=False, floor=0.0):
        """Yields where a (Linux) and b (Windows) differ. With by_array, the
        numbers of an array are compared relative to its largest magnitude at
        least: the greeks and the error estimate of a price column are
        differences of prices and carry the prices' rounding."""
        if isinstance(a, bool) or isinstance(b, bool):
            if a is not b:
                yield f"{where}: {a!r} against {b!r}"
        elif isinstance(a, (int, float)) and isinstance(b, (int, float)):
            self.numbers += 1
            if a != b:
                scale = max(abs(a), abs(b), floor)
                relative = abs(a - b) / scale if math.isfinite(scale) else math.inf
                self.inexact += 1
                self.largest = max(self.largest, relative)
                if relative > (PRICE_COLUMN_TOLERANCE if by_array else TOLERANCE):
                    yield f"{where}: {a!r} against {b!r} (relative {relative:.3g})"
        elif isinstance(a, list) and isinstance(b, list):
            if len(a) != len(b):
                yield f"{where}: {len(a)} against {len(b)} elements"
            for k, (x, y) in enumerate(zip(a, b)):
                yield from self.differences(x, y, f"{where}[{k}]", by_array, floor)
        elif isinstance(a, dict) and isinstance(b, dict):
            if a.keys() != b.keys():
                yield f"{where}: keys {sorted(a)} against {sorted(b)}"
            if by_array and a.get("type") == "array" and isinstance(a.get("values"), list):
                floor = largest_magnitude(a["values"])
            for k in a.keys() & b.keys():
                yield from self.differences(a[k], b[k], f"{where}.{k}", by_array, floor)
        elif a != b:
            yield f"{where}: {a!r} against {b!r}"


def registrations_by_name(lines):
    """The lines with each run of registrations (xlfRegister and the xlFree of
    its result) sorted by procedure name and the host's ids renumbered to match:
    the add-in registers in its registry's own order, which differs between the
    builds."""
    lines = copy.deepcopy(lines)
    k = 0
    while k < len(lines):
        end = k
        while (end + 1 < len(lines) and lines[end].get("log") == "xlfRegister"
               and lines[end + 1].get("log") == "xlFree"):
            end += 2
        if end == k:
            k += 1
            continue
        pairs = [lines[j:j + 2] for j in range(k, end, 2)]
        ids = [pair[0].get("result") for pair in pairs]
        ordered = sorted(pairs, key=lambda pair: str(pair[0]["operands"][1:2]))
        for new_id, (register, freed) in zip(ids, ordered):
            if register.get("result") is not None and freed.get("operands") == [register["result"]]:
                freed["operands"] = [new_id]
            register["result"] = new_id
        lines[k:end] = [line for pair in ordered for line in pair]
        k = end
    return lines


def windows_path(path):
    with tempfile.TemporaryFile() as out:
        subprocess.run(["winepath", "-w", path], stdin=subprocess.DEVNULL, stdout=out, check=True, timeout=600)
        out.seek(0)
        return out.read().decode().strip()


def files_named(option, files):
    for key, path in files.items():
        option = option.replace(key, path)
    return option


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    for name in ("linux-host", "linux-addin", "windows-host", "windows-addin"):
        parser.add_argument("--" + name, required=True)
    args = parser.parse_args()

    linux_addin = subprocess.run(["realpath", args.linux_addin], capture_output=True, text=True,
                                 check=True).stdout.strip()
    windows_addin = windows_path(args.windows_addin)
    comparison = Comparison()
    failed = 0
    dax = os.path.realpath(DAX_FILE)
    linux_files, windows_files = {"<dax>": dax}, {"<dax>": windows_path(dax)}
    for name, options, formulas, check in CASES:
        linux_options = [files_named(o, linux_files) for o in options]
        windows_options = [files_named(o, windows_files) for o in options]
        linux = Run([args.linux_host, "--json", *linux_options, linux_addin, *formulas], linux_addin)
        windows = wine_run(["wine", args.windows_host, "--json", *windows_options, args.windows_addin, *formulas],
                           windows_addin)
        faults = []
        if windows.status != 0 or linux.status != 0:
            faults.append(f"exit status {linux.status} (Linux), {windows.status} (Windows): {windows.err.strip()[:400]}")
        if windows.unparsed:
            faults.append(f"Windows lines that are no JSON: {windows.unparsed[:3]}")
        if not windows.lines:
            faults.append("no output under Wine")
        if check is not None:
            faults += check(windows)
        # A fit ends where its steps stop mattering: its last digits follow the
        # rounding of exp and log as a price column's do; so do sensitivities,
        # differences of prices or of the fit's conditions.
        prices = any(formula.startswith(("=X_BrantelPrice(", "=X_BrantelCalibrate(", "=X_BrantelRisk(",
                                         "=X_BrantelQuoteVega(")) for formula in formulas)
        differences = list(comparison.differences(registrations_by_name(placeholder(linux.lines, linux_addin)),
                                                  registrations_by_name(placeholder(windows.lines, windows_addin)),
                                                  by_array=prices))
        faults += differences[:5]
        if len(differences) > 5:
            faults.append(f"... {len(differences) - 5} more differences")
        print(("FAIL " if faults else "ok   ") + name)
        for fault in faults:
            print("       " + fault)
        failed += bool(faults)

    print(f"{len(CASES) - failed} of {len(CASES)} cases agree; {comparison.numbers} numbers compared, "
          f"{comparison.inexact} not bit-identical, largest relative difference {comparison.largest:.3g}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
