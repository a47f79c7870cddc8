"""The picture of a fit: the market's implied volatilities as dots and the
model's smile as a line, one colour per maturity, against moneyness K/F."""

import math

import numpy


def model_title(fit):
    """The model fitted, in words: "Heston", "Bates (Heston with jumps)",
    "Piecewise Heston (breaks at 0.25)"."""
    name = getattr(fit, "model_name", "heston")
    if name == "bates":
        return "Bates (Heston with jumps)"
    if name == "piecewise":
        return "Piecewise Heston (breaks at %s)" % ", ".join("%.4g" % p[0] for p in fit.pieces[:-1])
    return "Heston"


def model_numbers(fit):
    """The fitted numbers, a piecewise one as its pieces' values in order ("kappa 39.65 | 7.546")."""
    if getattr(fit, "model_name", "heston") == "piecewise":
        parts = []
        for k, name in enumerate(("kappa", "theta", "sigma", "rho"), 1):
            values = [p[k] for p in fit.pieces]
            shown = values if len(set(values)) > 1 else values[:1]
            parts.append("%s %s" % (name, " | ".join("%.4g" % v for v in shown)))
        return "%s, v0 %.4g" % (", ".join(parts), fit.v0)
    text = "kappa %.4g, theta %.4g, sigma %.4g, rho %.4g, v0 %.4g" % (fit.kappa, fit.theta, fit.sigma, fit.rho, fit.v0)
    if getattr(fit, "jumps", None) is not None:
        text += "; jumps %.4g a year, mean %.4g, vol %.4g" % tuple(fit.jumps)
    return text


def draw_fit(fit, table, path):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    maturities = sorted(set(table["maturity"]))
    # Distinct colours for up to ten maturities, a gradient beyond.
    colours = (plt.get_cmap("tab10")(numpy.arange(len(maturities))) if len(maturities) <= 10
               else plt.get_cmap("viridis")(numpy.linspace(0.0, 0.9, len(maturities))))
    figure, axes = plt.subplots(figsize=(9, 5.5), dpi=110)
    for colour, maturity in zip(colours, maturities):
        rows = [i for i, t in enumerate(table["maturity"]) if t == maturity]
        rate, dividend = table["rate"][rows[0]], table["dividend"][rows[0]]
        forward = fit.spot * math.exp((rate - dividend) * maturity)
        strikes = numpy.array([table["strike"][i] for i in rows])
        vols = numpy.array([table["vol"][i] for i in rows])
        fine = numpy.linspace(strikes.min(), strikes.max(), 121)
        model = fit.smile(maturity, fine, rate, dividend)
        label = "%d days" % round(maturity * 365) if maturity < 1 else "%.2f years" % maturity
        axes.plot(fine / forward, 100 * model, color=colour, linewidth=1.6, label=label)
        axes.plot(strikes / forward, 100 * vols, "o", color=colour, markersize=4.5)
    axes.set_xlabel("moneyness K / F")
    axes.set_ylabel("Black implied volatility (%)")
    numbers = model_numbers(fit)
    # A long line of numbers (jumps, pieces) gets the RMSE on a line of its own.
    title = ("%s fit: market quotes (dots) and model (lines)\n%s%sRMSE %.3g vol points over %d quotes"
             % (model_title(fit), numbers, "\n" if len(numbers) > 70 else "; ", 100 * fit.rmse, fit.quotes))
    if fit.note():
        title += "\n" + fit.note()
    axes.set_title(title, fontsize=10)
    axes.grid(True, alpha=0.3)
    axes.legend(title="maturity", fontsize=9)
    figure.tight_layout()
    figure.savefig(path, metadata={"Software": None} if path.endswith(".png") else None)
    plt.close(figure)
