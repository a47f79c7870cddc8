"""brantel.calibrate: the Heston model fitted to a surface of implied volatilities."""

import warnings
from collections.abc import Mapping
from dataclasses import dataclass

import numpy

from . import _brantel

FIT_FIELDS = ("kappa", "theta", "sigma", "rho", "v0")


@dataclass(frozen=True)
class CalibrationResult:
    """What brantel.calibrate returns, in the order of X_BrantelCalibrate's rows.

    kappa, theta, sigma, rho, v0  the fitted model (rows 5 to 9 of a model range)
    rmse        root-mean-square implied-volatility error over the quotes
    max_error   the largest absolute one
    quotes      the number of quotes fitted
    iterations  Levenberg-Marquardt iterations, over every start tried
    feller      2 kappa theta / sigma^2 (below 1 the variance can reach 0)
    residuals   model vol - market vol, one per quote in their order
    undetermined  the names of the numbers the quotes do not determine (the
                cell's row 11): those held at a bound, and those whose e-fold
                (a unit of atanh rho) moves the RMS vol error by less than 0.1
                vol points once the others have re-fitted; () when the quotes
                determine all five
    bounds      the bounds the model is held at, in words (the cell's row 12),
                e.g. ("kappa <= 20",); () when none
    uncompensated  that RMS change for each of the five names, 0 for a number
                held at a bound
    """
    kappa: float
    theta: float
    sigma: float
    rho: float
    v0: float
    rmse: float
    max_error: float
    quotes: int
    iterations: int
    feller: float
    residuals: numpy.ndarray
    spot: float
    curve: tuple  # (maturity, rate, dividend) of each maturity quoted, ascending
    undetermined: tuple = ()
    bounds: tuple = ()
    uncompensated: Mapping = None

    def note(self):
        """What the quotes leave free and the bounds held, in a sentence; "" when
        the quotes determine all five numbers."""
        parts = []
        if self.undetermined:
            parts.append("the quotes do not determine %s" % ", ".join(self.undetermined))
        if self.bounds:
            parts.append("the model is held at %s" % ", ".join(self.bounds))
        return "; ".join(parts)

    def numbers(self):
        """kappa, theta, sigma, rho, v0."""
        return [self.kappa, self.theta, self.sigma, self.rho, self.v0]

    def model(self, maturity):
        """The nine numbers of a model range (spot, rate, dividend, maturity, kappa,
        theta, sigma, rho, v0) for an option of this maturity: the rate and the
        dividend yield interpolated linearly in maturity between those quoted,
        flat beyond them."""
        times = [c[0] for c in self.curve]
        rate = float(numpy.interp(maturity, times, [c[1] for c in self.curve]))
        dividend = float(numpy.interp(maturity, times, [c[2] for c in self.curve]))
        return [self.spot, rate, dividend, float(maturity)] + self.numbers()

    def smile(self, maturity, strikes, rate=None, dividend=None):
        """The model's implied volatilities at these strikes of one maturity (NaN
        where a price has none), with the curve's rate and dividend unless given."""
        m = self.model(maturity)
        rate = m[1] if rate is None else rate
        dividend = m[2] if dividend is None else dividend
        strikes = numpy.asarray(strikes, dtype=float)
        return numpy.array(_brantel.smile(self.spot, self.numbers(), float(maturity), float(rate), float(dividend),
                                          strikes.ravel().tolist())).reshape(strikes.shape)


def _per_quote(value, count, name):
    try:
        array = numpy.asarray(value, dtype=float)
    except (TypeError, ValueError):
        raise ValueError("%s must be numbers, one per quote or one for all" % name) from None
    if array.ndim > 1 or (array.ndim == 1 and array.size not in (1, count)):
        raise ValueError("%s must be one number or one per quote (%d), got %d" % (name, count, array.size))
    return numpy.broadcast_to(array.ravel() if array.ndim else array, (count,)).astype(float)


def _start(start):
    if start is None:
        return None
    if isinstance(start, Mapping):
        missing = [f for f in FIT_FIELDS if f not in start]
        if missing:
            raise ValueError("start lacks %s" % ", ".join(missing))
        start = [start[f] for f in FIT_FIELDS]
    values = [float(v) for v in start]
    if len(values) != 5:
        raise ValueError("start needs 5 numbers (kappa, theta, sigma, rho, v0), got %d" % len(values))
    return values


def calibrate(spot, maturities, strikes, vols, rates=0.0, dividends=0.0, start=None, rows=None):
    """The Heston model whose Black implied volatilities are nearest the quotes'
    in least squares, as X_BrantelCalibrate fits them.

    One entry per quote in maturities (years), strikes and vols (Black implied
    volatilities); rates (continuously compounded zero rates) and dividends
    (dividend yields) to each quote's maturity, a number for all or one per
    quote. At each quote the out-of-the-money option is fitted: the call where
    the strike is at or above the forward, the put below. start: kappa, theta,
    sigma, rho, v0 as a sequence or a mapping; without it the fit starts from
    the surface's own variances. rows: the number each quote has in the
    texts (a file's line numbers, say), else 1, 2, ... in their order. Raises
    ValueError with the add-in's text for bad quotes or when no start
    converges.
    Warns (RuntimeWarning, with the result's note()) where the quotes leave
    numbers free or the model is held at a bound.
    """
    maturities = numpy.atleast_1d(numpy.asarray(maturities, dtype=float)).ravel()
    strikes = numpy.atleast_1d(numpy.asarray(strikes, dtype=float)).ravel()
    vols = numpy.atleast_1d(numpy.asarray(vols, dtype=float)).ravel()
    count = maturities.size
    if strikes.size != count or vols.size != count:
        raise ValueError("maturities, strikes and vols need one entry per quote, got %d, %d and %d"
                         % (count, strikes.size, vols.size))
    rates = _per_quote(rates, count, "rates")
    dividends = _per_quote(dividends, count, "dividends")
    if rows is not None:
        rows = [int(r) for r in rows]
        if len(rows) != count:
            raise ValueError("rows needs one number per quote (%d), got %d" % (count, len(rows)))
    out = _brantel.calibrate(float(spot), maturities.tolist(), strikes.tolist(), vols.tolist(), rates.tolist(),
                             dividends.tolist(), _start(start), rows)
    curve = tuple(sorted({(float(t), float(r), float(q)) for t, r, q in zip(maturities, rates, dividends)}))
    fit = CalibrationResult(*out[:10], residuals=numpy.array(out[10]), spot=float(spot), curve=curve,
                            undetermined=tuple(n for n, d in zip(FIT_FIELDS, out[11]) if not d),
                            bounds=tuple(out[12]), uncompensated=dict(zip(FIT_FIELDS, out[13])))
    if fit.note():
        warnings.warn("brantel.calibrate: " + fit.note(), RuntimeWarning, stacklevel=2)
    return fit
