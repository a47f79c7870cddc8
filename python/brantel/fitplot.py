"""The picture of a fit: the market's implied volatilities as dots and the
model's smile as a line, one colour per maturity, and below them the model's
error at each quote against its strike. The smiles are drawn against
log-moneyness over the root of the maturity, ln(K/F)/sqrt(T): quotes at the
same strikes then lie apart by maturity, not in one band about K/F = 1."""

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


def _label(maturity):
    return "%d days" % round(maturity * 365) if maturity < 1 else "%.2f years" % maturity


def residuals(fit, table):
    """For each maturity, ascending: (maturity, forward, strikes, market vols, model vols minus market vols)."""
    out = []
    for maturity in sorted(set(table["maturity"])):
        rows = [i for i, t in enumerate(table["maturity"]) if t == maturity]
        rate, dividend = table["rate"][rows[0]], table["dividend"][rows[0]]
        forward = fit.spot * math.exp((rate - dividend) * maturity)
        strikes = numpy.array([table["strike"][i] for i in rows])
        vols = numpy.array([table["vol"][i] for i in rows])
        out.append((maturity, forward, strikes, vols, fit.smile(maturity, strikes, rate, dividend) - vols))
    return out


def fit_figure(fit, table):
    """The figure: the smiles above, the errors below (in vol points), one colour per maturity."""
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    errors = residuals(fit, table)
    # Distinct colours for up to ten maturities, a gradient beyond.
    colours = (plt.get_cmap("tab10")(numpy.arange(len(errors))) if len(errors) <= 10
               else plt.get_cmap("viridis")(numpy.linspace(0.0, 0.9, len(errors))))
    figure, (axes, below) = plt.subplots(2, 1, figsize=(9, 8), dpi=110, gridspec_kw={"height_ratios": [3, 1.6]})
    for colour, (maturity, forward, strikes, vols, error) in zip(colours, errors):
        rate = table["rate"][list(table["maturity"]).index(maturity)]
        dividend = table["dividend"][list(table["maturity"]).index(maturity)]
        root = math.sqrt(maturity)
        fine = numpy.linspace(strikes.min(), strikes.max(), 121)
        model = fit.smile(maturity, fine, rate, dividend)
        axes.plot(numpy.log(fine / forward) / root, 100 * model, color=colour, linewidth=1.6,
                  label=_label(maturity))
        axes.plot(numpy.log(strikes / forward) / root, 100 * vols, "o", color=colour, markersize=4.5)
        below.plot(strikes, 100 * error, "o-", color=colour, markersize=3.5, linewidth=0.8)
    below.axhline(0.0, color="0.3", linewidth=0.8)
    axes.set_xlabel("log-moneyness over the root of the maturity, ln(K/F) / sqrt(T)")
    below.set_xlabel("strike")
    below.set_ylabel("model - market\n(vol points)")
    axes.set_ylabel("Black implied volatility (%)")
    numbers = model_numbers(fit)
    # A long line of numbers (jumps, pieces) gets the RMSE on a line of its own.
    title = ("%s fit: market quotes (dots) and model (lines)\n%s%sRMSE %.3g vol points over %d quotes"
             % (model_title(fit), numbers, "\n" if len(numbers) > 70 else "; ", 100 * fit.rmse, fit.quotes))
    if fit.note():
        title += "\n" + fit.note()
    axes.set_title(title, fontsize=10)
    for a in (axes, below):
        a.grid(True, alpha=0.3)
    axes.legend(title="maturity", fontsize=9, ncol=2 if len(errors) > 6 else 1)
    figure.tight_layout()
    return figure


def draw_fit(fit, table, path):
    import matplotlib.pyplot as plt
    figure = fit_figure(fit, table)
    figure.savefig(path, metadata={"Software": None} if path.endswith(".png") else None)
    plt.close(figure)
