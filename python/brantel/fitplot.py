"""The picture of a fit: the market's implied volatilities as dots and the
model's smile as a line, one colour per maturity, against moneyness K/F."""

import math

import numpy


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
    title = ("Heston fit: market quotes (dots) and model (lines)\n"
             "kappa %.4g, theta %.4g, sigma %.4g, rho %.4g, v0 %.4g; RMSE %.3g vol points over %d quotes"
             % (fit.kappa, fit.theta, fit.sigma, fit.rho, fit.v0, 100 * fit.rmse, fit.quotes))
    if fit.note():
        title += "\n" + fit.note()
    axes.set_title(title, fontsize=10)
    axes.grid(True, alpha=0.3)
    axes.legend(title="maturity", fontsize=9)
    figure.tight_layout()
    figure.savefig(path, metadata={"Software": None} if path.endswith(".png") else None)
    plt.close(figure)
