# Draws the picture of xlhost --plot. xlhost runs it as
#   python3 -c <this script> DATA
# where DATA is a JSON file that xlhost wrote: the formula, its array result and,
# for a price table of X_Brantel, the contract terms read from the formula.
import json
import math
import sys

FAILED = 3


def fail(message):
    sys.stderr.write("xlhost: no picture: " + message + "\n")
    sys.exit(FAILED)


try:
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    import numpy as np
except ImportError as missing:
    fail("pictures are drawn with Python's matplotlib and numpy (" + str(missing) + "): install the Debian package "
         "python3-matplotlib, for instance with scripts/install-deps")


def cell_number(cell):
    """A result cell as a float; NaN for anything that is not a number."""
    if isinstance(cell, bool) or cell is None:
        return math.nan
    if isinstance(cell, (int, float)):
        return float(cell)
    if isinstance(cell, dict) and "number" in cell:
        return float(cell["number"].replace("Infinity", "inf"))
    return math.nan


def table_of(result):
    return np.array([[cell_number(c) for c in row] for row in result["values"]], dtype=float)


def fmt(x):
    return "%.6g" % x


def volatility_label(v):
    return "v = %s (vol %.0f%%)" % (fmt(v), 100 * math.sqrt(max(v, 0.0)))


def at_variance(variances, body, v):
    """The value against spot at variance v, linear between the two grid rows around it."""
    k = int(np.searchsorted(variances, v))
    if k <= 0:
        return body[0]
    if k >= len(variances):
        return body[-1]
    w = (v - variances[k - 1]) / (variances[k] - variances[k - 1])
    return (1 - w) * body[k - 1] + w * body[k]


def variance_levels(variances, v0):
    """Today's variance and a few others around it (half, 1.5 and 2 times today's volatility)."""
    top = variances[-1]
    if v0 is None or not v0 > 0:
        return [top * f for f in (0.1, 0.25, 0.5)], None
    levels = [v0 * f * f for f in (0.5, 1.0, 1.5, 2.0)]
    return [v for v in levels if v <= top], v0


def spot_window(d, spots):
    """For a vanilla option, whose grid reaches far out, the spots around today's and the strike."""
    if d.get("product") != "Vanilla" or "strike" not in d:
        return None
    middle = [d["strike"]] + ([d["spot"]] if "spot" in d else [])
    low, high = max(min(middle) * 0.6, spots[0]), min(max(middle) * 1.5, spots[-1])
    return (low, high) if low < high else None


def product_title(d):
    product = d.get("product")
    words = {"Vanilla": "European", "Barrier": "double knock-out", "DNT": "double no-touch"}
    title = words.get(product, product or "X_Brantel")
    if product in ("Vanilla", "Barrier") and "call" in d:
        title += " call" if d["call"] else " put"
    terms = []
    if product != "DNT" and "strike" in d:
        terms.append("K = " + fmt(d["strike"]))
    if product in ("Barrier", "DNT") and "lowerBarrier" in d and "upperBarrier" in d:
        terms.append("barriers " + fmt(d["lowerBarrier"]) + " and " + fmt(d["upperBarrier"]))
    if "maturity" in d:
        terms.append("T = " + fmt(d["maturity"]))
    return title + (", " + ", ".join(terms) if terms else "")


def mark_terms(ax, d, vertical_only=False):
    """Dashed lines at the strike and the barriers, in every panel."""
    product = d.get("product")
    if product != "DNT" and "strike" in d:
        ax.axvline(d["strike"], color="0.35", linestyle="--", linewidth=1, label="strike " + fmt(d["strike"]))
    if product in ("Barrier", "DNT"):
        for key, name in (("lowerBarrier", "lower barrier"), ("upperBarrier", "upper barrier")):
            if key in d:
                ax.axvline(d[key], color="firebrick", linestyle=":", linewidth=1.5, label=name + " " + fmt(d[key]))


def draw_surface(d, table):
    price = table[0, 0]
    variances = table[1:, 0]
    spots = table[0, 1:]
    body = table[1:, 1:]
    spot = d.get("spot")
    levels, v0 = variance_levels(variances, d.get("v0"))

    fig, (left, right) = plt.subplots(1, 2, figsize=(13, 5.2), gridspec_kw={"width_ratios": [1, 1.1]})
    fig.suptitle(product_title(d) + ": price " + fmt(price)
                 + ("" if spot is None or v0 is None else " at spot " + fmt(spot) + ", variance " + fmt(v0)),
                 fontsize=12)

    colours = plt.cm.viridis(np.linspace(0.15, 0.85, len(levels)))
    for v, colour in zip(levels, colours):
        today = v0 is not None and v == v0
        left.plot(spots, at_variance(variances, body, v), color="black" if today else colour,
                  linewidth=2.2 if today else 1.3,
                  label=("today's " if today else "") + volatility_label(v))
    mark_terms(left, d)
    if spot is not None:
        left.plot([spot], [price], "o", color="crimson", zorder=5, label="price today " + fmt(price))
    window = spot_window(d, spots)
    if window:
        left.set_xlim(*window)
        shown = (spots >= window[0]) & (spots <= window[1])
        curves = [at_variance(variances, body, v)[shown] for v in levels]
        low, high = min(c.min() for c in curves), max(c.max() for c in curves)
        margin = 0.05 * (high - low or 1.0)
        left.set_ylim(low - margin, high + margin)
    left.set_xlabel("spot")
    left.set_ylabel("option value")
    left.set_title("Value against spot at a few variance levels"
                   + (" (near the strike)" if window else ""), fontsize=10)
    left.grid(True, color="0.9")
    left.legend(fontsize=8, loc="best")

    mesh = right.pcolormesh(spots, variances, body, shading="gouraud", cmap="viridis", rasterized=True)
    fig.colorbar(mesh, ax=right, label="option value")
    lines = right.contour(spots, variances, body, levels=8, colors="white", linewidths=0.6, alpha=0.7)
    right.clabel(lines, fontsize=7, fmt="%.3g")
    mark_terms(right, d)
    if spot is not None and v0 is not None:
        right.plot([spot], [v0], "o", color="crimson", markeredgecolor="white", zorder=5, label="today")
    right.set_xlabel("spot")
    right.set_ylabel("variance v (volatility squared)")
    right.set_title("Value surface on the grid", fontsize=10)
    right.legend(fontsize=8, loc="upper right")
    fig.tight_layout()
    return fig


def draw_table(d, table):
    fig, ax = plt.subplots(figsize=(8, 6))
    image = ax.imshow(table, aspect="auto", interpolation="nearest", cmap="viridis")
    fig.colorbar(image, ax=ax, label="value (blank: not a number)")
    ax.set_xlabel("column")
    ax.set_ylabel("row")
    ax.xaxis.set_major_locator(matplotlib.ticker.MaxNLocator(integer=True))
    ax.yaxis.set_major_locator(matplotlib.ticker.MaxNLocator(integer=True))
    name = d.get("function", "")
    ax.set_title(name + " result: " + str(table.shape[0]) + " x " + str(table.shape[1]), fontsize=11)
    fig.tight_layout()
    return fig


def main():
    if len(sys.argv) != 2:
        fail("expected one argument, the data file")
    with open(sys.argv[1], encoding="utf-8") as f:
        d = json.load(f)
    table = table_of(d["result"])
    fig = draw_surface(d, table) if d["kind"] == "surface" else draw_table(d, table)
    plt.rcParams["svg.hashsalt"] = "xlhost"
    metadata = {"Date": None} if d["format"] == "svg" else {"Software": None}
    try:
        fig.savefig(d["picture"], format=d["format"], dpi=110, metadata=metadata)
    except OSError as e:
        fail("cannot write " + d["picture"] + ": " + (e.strerror or str(e)))


main()
