#!/usr/bin/python3
"""Time of all the quotes' sensitivities of one price on the DAX surface
against the fit's own time, one thread, in one run.

The fit: brantel.calibrate on data/dax-2002/vols.csv (104 quotes) from the
surface's own start. The quotes' sensitivities: fit.quote_sensitivities, which
prices the option's model sensitivities (brantel.risk) and moves the optimum
by the implicit-function theorem (one surface evaluation with the Jacobian,
ten more for the second-order term). For comparison, the bump-and-recalibrate
way: one quote bumped up and down, two fits from the optimum, times 104
quotes. Medians of repeated runs. Writes quote-vega.md into the output
directory (default bench/results).

    PYTHONPATH=build/python /usr/bin/python3 bench/quote_vega.py [--out DIR]
"""
import argparse
import csv
import os
import statistics
import time
from pathlib import Path

import numpy

import brantel

SOURCE = Path(__file__).resolve().parents[1]
SPOT = 4468.17


def median_seconds(call, repeats):
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        call()
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=str(SOURCE / "bench" / "results"))
    parser.add_argument("--repeats", type=int, default=15)
    arguments = parser.parse_args()
    with open(SOURCE / "data" / "dax-2002" / "vols.csv", newline="") as handle:
        rows = list(csv.DictReader(handle))
    q = {c: numpy.array([float(r[c]) for r in rows]) for c in rows[0]}
    fit_once = lambda: brantel.calibrate(SPOT, q["maturity"], q["strike"], q["vol"], q["rate"], q["dividend"])
    fit = fit_once()
    fit_time = median_seconds(fit_once, arguments.repeats)
    cases = [
        ("at-the-money call, 1 year, formula", ("Vanilla", 1.0, 1, SPOT), dict(rate=0.03)),
        ("down-and-out put, barrier 80 %, 1 year, fixed grid 32 x 100 x 80", ("Barrier", 1.0, 0, SPOT),
         dict(lower=0.8 * SPOT, rate=0.03, accuracy=(32, 100, 80))),
    ]
    lines = ["# The quotes' sensitivities of one price on the DAX surface", "",
             "One run, one thread (`bench/quote_vega.py`), %s. The DAX surface of 5 July 2002 "
             "(`data/dax-2002/`, 104 quotes) fitted by brantel.calibrate from the surface's own start; "
             "medians of %d runs. The fit's model: kappa %.6g, theta %.6g, sigma %.6g, rho %.6g, v0 %.6g."
             % (time.strftime("%Y-%m-%d"), arguments.repeats, *fit.numbers()), "",
             "| price | fit ms | all 104 quote sensitivities ms | ratio to the fit | of which the price's model "
             "sensitivities (brantel.risk) ms | bump-and-recalibrate, one quote (2 fits) ms | the same for 104 "
             "quotes, estimated s |",
             "|---|---|---|---|---|---|---|"]
    for name, (product, maturity, call_put, strike), options in cases:
        sensitivities = lambda: fit.quote_sensitivities(product, maturity, call_put, strike, **options)
        quote_time = median_seconds(sensitivities, arguments.repeats)
        model = [SPOT, options.get("rate", 0.0), 0.0, maturity] + fit.numbers()
        risk_options = {k: v for k, v in options.items() if k in ("lower", "accuracy")}
        risk_time = median_seconds(lambda: brantel.risk(product, model, call_put, strike, **risk_options),
                                   arguments.repeats)

        def refit_one():
            for shift in (1e-4, -1e-4):
                vols = q["vol"].copy()
                vols[0] += shift
                f = brantel.calibrate(SPOT, q["maturity"], q["strike"], vols, q["rate"], q["dividend"],
                                      start=fit.numbers())
                brantel.price(product, [SPOT, options.get("rate", 0.0), 0.0, maturity] + f.numbers(), call_put,
                              strike, **risk_options)

        refit_time = median_seconds(refit_one, max(3, arguments.repeats // 3))
        lines.append("| %s | %.1f | %.1f | %.2f | %.1f | %.1f | %.2f |"
                     % (name, 1e3 * fit_time, 1e3 * quote_time, quote_time / fit_time, 1e3 * risk_time,
                        1e3 * refit_time, 104 * refit_time))
    lines += ["", "The ratio asked for is at most 3. The barrier's time is mostly its frozen-grid bumps (fifteen "
              "pricings on the grid), not the quotes' part (eleven surface evaluations)."]
    out = Path(arguments.out) / "quote-vega.md"
    out.write_text("\n".join(lines) + "\n")
    print("\n".join(lines))


if __name__ == "__main__":
    os.environ.setdefault("OMP_NUM_THREADS", "1")
    main()
