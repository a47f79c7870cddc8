"""python3 -m brantel.calibrate QUOTES.csv [-o PARAMS.json] [--plot FIT.png] [--model M]

Fits the Heston model (or with --model piecewise or bates its piecewise or
jump form) to a CSV of implied-volatility quotes, one a line, with
the columns maturity (years), strike and vol, and optionally rate, dividend
and spot (else --rate, --dividend, --spot). Prints the fit's figures, and a
warning line where the quotes leave numbers free or the model is held at a
bound; -o writes them as JSON; --plot draws the market's and the model's
smiles. A quote's texts name its line of the file as its row."""

import argparse
import csv
import json
import math
import sys
import warnings

from .fitting import FIT_FIELDS, JUMP_FIELDS, MODELS, calibrate

COLUMNS = ("maturity", "strike", "vol", "rate", "dividend", "spot")


def read_quotes(path, options):
    with open(path, newline="", encoding="utf-8") as handle:
        rows = list(csv.DictReader(handle))
    if not rows:
        raise ValueError("%s holds no quotes" % path)
    header = [h.strip().lower() for h in rows[0].keys()]
    for needed in ("maturity", "strike", "vol"):
        if needed not in header:
            raise ValueError("%s has no column %s (columns: %s)" % (path, needed, ", ".join(header)))
    table = {c: [] for c in COLUMNS}
    table["line"] = []
    for number, row in enumerate(rows, 2):
        row = {k.strip().lower(): (v or "").strip() for k, v in row.items() if k is not None}
        if not any(row.values()):
            continue
        table["line"].append(number)
        for c in COLUMNS:
            text = row.get(c, "")
            given = getattr(options, c, None)
            if text == "":
                if c in ("maturity", "strike", "vol") or (c == "spot" and given is None):
                    raise ValueError("%s line %d: no %s%s" % (path, number, c, " (give --spot)" if c == "spot" else ""))
                text = str(given if given is not None else 0.0)
            try:
                table[c].append(float(text))
            except ValueError:
                raise ValueError("%s line %d: %s is not a number: %r" % (path, number, c, text)) from None
    spots = set(table["spot"])
    if len(spots) != 1:
        raise ValueError("%s: the quotes have %d different spots; one surface has one" % (path, len(spots)))
    return spots.pop(), table


def figures(fit):
    result = {"kappa": fit.kappa, "theta": fit.theta, "sigma": fit.sigma, "rho": fit.rho, "v0": fit.v0,
              "rmse": fit.rmse, "max_error": fit.max_error, "quotes": fit.quotes, "iterations": fit.iterations,
              "feller": fit.feller, "undetermined": list(fit.undetermined), "bounds": list(fit.bounds)}
    if fit.model_name != "heston":  # a Heston fit's figures stay as they were
        result["model"] = fit.model_name
    if fit.jumps is not None:
        result.update(zip(JUMP_FIELDS, fit.jumps))
    if fit.pieces is not None:
        result["pieces"] = [list(p) for p in fit.pieces]
    return result


def main(argv=None):
    parser = argparse.ArgumentParser(prog="python3 -m brantel.calibrate", description=__doc__.split("\n\n")[1])
    parser.add_argument("quotes", help="CSV of quotes: maturity, strike, vol[, rate, dividend, spot]")
    parser.add_argument("-o", "--output", help="write the fit's figures as JSON to this file")
    parser.add_argument("--plot", help="draw the market's and the model's smiles (.png or .svg)")
    parser.add_argument("--spot", type=float, help="the spot, when the CSV has no spot column")
    parser.add_argument("--rate", type=float, help="the rate of quotes without one (default 0)")
    parser.add_argument("--dividend", type=float, help="the dividend yield of quotes without one (default 0)")
    parser.add_argument("--start", help="kappa,theta,sigma,rho,v0 to start from (bates: then the jumps' "
                        "intensity, mean, vol)")
    parser.add_argument("--model", default="heston", choices=MODELS, help="the model fitted (default heston)")
    parser.add_argument("--breaks", help="piecewise: the break times in years, e.g. 0.25,1")
    parser.add_argument("--piecewise", default="kappa", help="piecewise: the numbers that change at the breaks, "
                        "e.g. kappa,theta (default kappa)")
    options = parser.parse_args(argv)
    try:
        spot, table = read_quotes(options.quotes, options)
        start = [float(x) for x in options.start.split(",")] if options.start else None
        breaks = [float(x) for x in options.breaks.split(",")] if options.breaks else None
        piecewise = [n for n in options.piecewise.replace(";", ",").split(",") if n.strip()]
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", RuntimeWarning)  # said below, with the figures
            fit = calibrate(spot, table["maturity"], table["strike"], table["vol"], table["rate"], table["dividend"],
                            start=start, rows=table["line"], model=options.model, breaks=breaks,
                            piecewise=piecewise)
    except (OSError, ValueError) as failure:
        print("brantel.calibrate: %s" % str(failure).strip(), file=sys.stderr)
        return 1
    result = figures(fit)
    if fit.model_name != "heston":
        print("%-10s %s" % ("model", fit.model_name))
    if fit.pieces is not None:
        for end, kappa, theta, sigma, rho in fit.pieces:
            print("%-10s to %.6g: kappa %.7g theta %.7g sigma %.7g rho %.7g" % ("piece", end, kappa, theta, sigma, rho))
        print("%-10s %.7g" % ("v0", fit.v0))
    else:
        for name in FIT_FIELDS:
            print("%-10s %.7g" % (name, result[name]))
    for name in JUMP_FIELDS if fit.jumps is not None else ():
        print("%-14s %.7g" % (name, result[name]))
    print("%-10s %.7g (%.4g vol points)" % ("rmse", fit.rmse, 100 * fit.rmse))
    print("%-10s %.7g (%.4g vol points)" % ("max error", fit.max_error, 100 * fit.max_error))
    print("%-10s %d" % ("quotes", fit.quotes))
    print("%-10s %d" % ("iterations", fit.iterations))
    print("%-10s %.4g%s" % ("feller", fit.feller, "" if fit.feller >= 1 else " (below 1: the variance can reach 0)"))
    if fit.note():
        print("warning: %s" % fit.note())
    if options.output:
        with open(options.output, "w", encoding="utf-8") as handle:
            json.dump(result, handle, indent=2)
            handle.write("\n")
    if options.plot:
        from .fitplot import draw_fit
        try:
            draw_fit(fit, table, options.plot)
        except ImportError:
            print("brantel.calibrate: --plot needs matplotlib (python3-matplotlib)", file=sys.stderr)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
