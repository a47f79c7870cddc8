#!/usr/bin/python3
"""Writes a book of mixed trades for the book benchmark: half European vanillas,
a quarter double knock-outs, a quarter double no-touches, with the terms and
Heston parameters a desk's book spreads over. Deterministic for a given seed;
rows come in random order, so that any first N rows are a like mix.

    make_book.py BOOK.csv [--trades 10000] [--seed 1] [--accuracy A]"""

import argparse
import csv

import numpy

COLUMNS = ["id", "product", "spot", "rate", "dividend", "maturity", "kappa", "theta", "sigma", "rho", "v0",
           "call_put", "strike", "lower", "upper", "rebate", "accuracy"]


def trades(count, seed, accuracy=""):
    rng = numpy.random.default_rng(seed)
    for k in range(count):
        spot = round(float(rng.lognormal(numpy.log(100), 0.5)), 2)
        kind = rng.choice(["Vanilla", "Vanilla", "Barrier", "DNT"])
        theta = float(rng.uniform(0.02, 0.10))
        row = {
            "id": "T%05d" % k,
            "product": kind,
            "spot": spot,
            "rate": round(float(rng.uniform(0.0, 0.06)), 4),
            "dividend": round(float(rng.uniform(0.0, 0.04)), 4),
            "maturity": float(rng.choice([0.25, 0.5, 1.0, 1.0, 2.0, 3.0])),
            "kappa": round(float(rng.uniform(0.5, 5.0)), 3),
            "theta": round(theta, 4),
            "sigma": round(float(rng.uniform(0.1, 0.7)), 3),
            "rho": round(float(rng.uniform(-0.9, -0.1)), 3),
            # Today's variance near the long-run one, as calibrations give it.
            "v0": round(theta * float(rng.uniform(0.5, 2.0)), 4),
            "call_put": int(rng.integers(0, 2)),
            "lower": "", "upper": "", "rebate": "", "accuracy": accuracy,
        }
        if kind == "Vanilla":
            row["strike"] = round(spot * float(rng.uniform(0.7, 1.3)), 2)
        else:
            lower = round(spot * float(rng.uniform(0.6, 0.9)), 2)
            upper = round(spot * float(rng.uniform(1.1, 1.5)), 2)
            row.update(lower=lower, upper=upper, strike=round(float(rng.uniform(lower, upper)), 2))
            if kind == "Barrier":
                row["rebate"] = 1.0 if rng.random() < 0.2 else 0.0
        yield row


def write(path, count, seed=1, accuracy=""):
    with open(path, "w", newline="") as f:
        writer = csv.DictWriter(f, fieldnames=COLUMNS, lineterminator="\n")
        writer.writeheader()
        writer.writerows(trades(count, seed, accuracy))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("book")
    parser.add_argument("--trades", type=int, default=10000)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--accuracy", default="", help="every trade's accuracy cell (default: empty, the default)")
    options = parser.parse_args()
    write(options.book, options.trades, options.seed, options.accuracy)


if __name__ == "__main__":
    main()
