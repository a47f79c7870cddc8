#!/usr/bin/python3
"""Draws error against time on log-log axes, one panel per case, from bench.csv;
prints the scaling fits of our pricer's time over its grid ladder."""
import csv
import math
import sys
from collections import OrderedDict

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402


def fit(xs, ys):
    """Least-squares slope and intercept of log y against log x."""
    lx = [math.log(x) for x in xs]
    ly = [math.log(y) for y in ys]
    n = len(lx)
    mx, my = sum(lx) / n, sum(ly) / n
    sxx = sum((a - mx) ** 2 for a in lx)
    sxy = sum((a - mx) * (b - my) for a, b in zip(lx, ly))
    slope = sxy / sxx
    return slope, my - slope * mx


def main(directory):
    rows = list(csv.DictReader(open(f"{directory}/bench.csv")))
    cases = OrderedDict()
    for r in rows:
        cases.setdefault(r["case"], []).append(r)

    cols = 4
    lines = math.ceil(len(cases) / cols)
    fig, axes = plt.subplots(lines, cols, figsize=(4.2 * cols, 3.4 * lines), squeeze=False)
    for ax, (name, points) in zip(axes.flat, cases.items()):
        for method, style in (("brantel", "o-"), ("QuantLib FD", "s--")):
            pts = [p for p in points if p["method"] == method and float(p["error"]) > 0]
            ax.loglog([float(p["seconds"]) for p in pts], [float(p["error"]) for p in pts], style, ms=4, label=method)
        for level in (1e-2, 1e-3, 5e-4):
            ax.axhline(level, color="grey", lw=0.5, ls=":")
        ax.set_title(name, fontsize=9)
        ax.set_xlabel("wall time (s)", fontsize=8)
        ax.set_ylabel("absolute error", fontsize=8)
        ax.tick_params(labelsize=7)
        ax.grid(True, which="both", lw=0.2)
    for ax in list(axes.flat)[len(cases):]:
        ax.axis("off")
    axes.flat[0].legend(fontsize=8)
    fig.tight_layout()
    fig.savefig(f"{directory}/bench.png", dpi=110)

    # Scaling of our pricer: time against nodes x steps, and per GMRES cycle.
    out = ["| case | time ~ (nodes·steps)^a | time ~ (nodes·steps·cycles/step)^b |", "|---|---|---|"]
    for name, points in cases.items():
        ours = [p for p in points if p["method"] == "brantel"]
        work = [int(p["nodes"]) * int(p["steps"]) for p in ours]
        cycles = [w * float(p["cycles_per_step"]) for w, p in zip(work, ours)]
        times = [float(p["seconds"]) for p in ours]
        # The coarsest grids are dominated by fixed costs; fit over the upper part of the ladder.
        skip = 2 if len(ours) >= 5 else 0
        a, _ = fit(work[skip:], times[skip:])
        b, _ = fit(cycles[skip:], times[skip:])
        out.append(f"| {name} | {a:.2f} | {b:.2f} |")
    # Separate ladders: nodes at fixed steps, steps at fixed nodes.
    try:
        scaling = list(csv.DictReader(open(f"{directory}/scaling.csv")))
    except FileNotFoundError:
        scaling = []
    if scaling:
        out += ["", "| case | ladder | time exponent | cycles/step exponent | time per cycle exponent |",
                "|---|---|---|---|---|"]
        groups = OrderedDict()
        for r in scaling:
            groups.setdefault((r["case"], r["ladder"]), []).append(r)
        for (name, ladder), pts in groups.items():
            xs = [int(p[ladder]) for p in pts]
            t = [float(p["seconds"]) for p in pts]
            c = [float(p["cycles_per_step"]) for p in pts]
            per = [ti / ci for ti, ci in zip(t, c)]
            out.append(f"| {name} | {ladder} | {fit(xs, t)[0]:.2f} | {fit(xs, c)[0]:.2f} | {fit(xs, per)[0]:.2f} |")
    open(f"{directory}/scaling.md", "w").write("\n".join(out) + "\n")
    print("\n".join(out))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "bench/results")
