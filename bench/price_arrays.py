#!/usr/bin/python3
"""brantel.price over arrays against Python loops: a smile of 1,000 strikes at
one maturity and a grid of 20 maturities x 50 strikes, European calls at the
accuracy 1e-12, priced by one call of brantel.price (on 1 and on N threads),
by a Python loop of scalar brantel.price calls, and by a Python loop over
QuantLib's AnalyticHestonEngine (Gauss-Laguerre, 144 nodes, its default; one
engine for all, a new option a strike), one thread. Times are the best of a few
repetitions; the one call's figures must equal the loop's bit for bit.

    PYTHONPATH=build/python bench/price_arrays.py [--threads 4] [--results bench/results/price-arrays.md]"""

import argparse
import os
import time
from pathlib import Path

import numpy

import brantel

MODEL = dict(spot=100.0, rate=0.03, dividend=0.01, maturity=1.0, kappa=1.5, theta=0.04, sigma=0.5, rho=-0.7,
             v0=0.04)


def best(function, repeat):
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        result = function()
        times.append(time.perf_counter() - start)
    return min(times), result


def cases():
    # Whole days for QuantLib's dates.
    smile = (numpy.full(1000, 365.0), numpy.linspace(50, 200, 1000))
    days, strikes = numpy.meshgrid(numpy.round(numpy.linspace(30, 3650, 20)), numpy.linspace(60, 160, 50),
                                   indexing="ij")
    return [("smile: 1,000 strikes, T = 1", smile), ("grid: 20 maturities x 50 strikes", (days.ravel(),
                                                                                          strikes.ravel()))]


def ours_one_call(days, strikes, threads):
    model = dict(MODEL, maturity=days / 365)
    return brantel.price("Vanilla", model, 1, strikes, accuracy=1e-12, threads=threads).price


def ours_loop(days, strikes):
    return numpy.array([brantel.price("Vanilla", dict(MODEL, maturity=d / 365), 1, k, accuracy=1e-12).price
                        for d, k in zip(days, strikes)])


def quantlib_loop(days, strikes):
    import QuantLib as ql
    today = ql.Date(4, 1, 2027)
    ql.Settings.instance().evaluationDate = today
    counter = ql.Actual365Fixed()
    curve = lambda r: ql.YieldTermStructureHandle(ql.FlatForward(today, r, counter))
    process = ql.HestonProcess(curve(MODEL["rate"]), curve(MODEL["dividend"]),
                               ql.QuoteHandle(ql.SimpleQuote(MODEL["spot"])), MODEL["v0"], MODEL["kappa"],
                               MODEL["theta"], MODEL["sigma"], MODEL["rho"])
    engine = ql.AnalyticHestonEngine(ql.HestonModel(process), 144)
    prices = []
    for d, k in zip(days, strikes):
        option = ql.VanillaOption(ql.PlainVanillaPayoff(ql.Option.Call, float(k)),
                                  ql.EuropeanExercise(today + int(d)))
        option.setPricingEngine(engine)
        prices.append(option.NPV())
    return numpy.array(prices)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--threads", type=int, default=4)
    parser.add_argument("--repeat", type=int, default=5)
    parser.add_argument("--results", default=str(Path(__file__).resolve().parent / "results" / "price-arrays.md"))
    options = parser.parse_args()
    n = options.threads
    lines = ["# Prices over arrays against Python loops", "",
             "`bench/price_arrays.py --threads %d`: European calls of one Heston model (S 100, r 0.03, q 0.01, "
             "kappa 1.5, theta 0.04, sigma 0.5, rho -0.7, v0 0.04) at the accuracy 1e-12: one call of "
             "`brantel.price` with arrays (the formula's characteristic function shared by the strikes of a "
             "maturity) on 1 and on %d threads; a Python loop of scalar `brantel.price` calls; a Python loop over "
             "QuantLib's `AnalyticHestonEngine` (Gauss-Laguerre, 144 nodes; one engine, a new option a strike), "
             "one thread. Best of %d repetitions, in milliseconds. The one call's prices equal the loop's bit for "
             "bit; *QL difference*: the largest difference from QuantLib's price, in currency." % (
                 n, n, options.repeat), "",
             "Machine: %d cores available to the run; load average (1 min) %.1f at the start." % (
                 len(os.sched_getaffinity(0)), os.getloadavg()[0]), "",
             "| case | one call, 1 thread | one call, %d threads | our loop | QuantLib loop | QuantLib loop / one call "
             "(1 thread, %d threads) | our loop / one call (1 thread, %d threads) | QL difference |" % (n, n, n),
             "|---|---|---|---|---|---|---|---|"]
    for name, (days, strikes) in cases():
        one, prices = best(lambda: ours_one_call(days, strikes, 1), options.repeat)
        many, prices_n = best(lambda: ours_one_call(days, strikes, n), options.repeat)
        loop, looped = best(lambda: ours_loop(days, strikes), options.repeat)
        ql_time, ql_prices = best(lambda: quantlib_loop(days, strikes), options.repeat)
        if not (numpy.array_equal(prices, looped) and numpy.array_equal(prices_n, looped)):
            raise SystemExit("%s: the one call differs from the loop" % name)
        lines.append("| %s | %.2f | %.2f | %.1f | %.1f | %.0f×, %.0f× | %.1f×, %.1f× | %.1e |" % (
            name, 1e3 * one, 1e3 * many, 1e3 * loop, 1e3 * ql_time, ql_time / one, ql_time / many, loop / one,
            loop / many, numpy.max(numpy.abs(prices - ql_prices))))
        print(lines[-1], flush=True)
    lines += ["", "Load average (1 min) %.1f at the end; run of %s UTC." % (
        os.getloadavg()[0], time.strftime("%Y-%m-%d %H:%M", time.gmtime()))]
    Path(options.results).write_text("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
