"""brantel.calibrate: the Heston model, or its piecewise or Bates form, fitted to a
surface of implied volatilities."""

import warnings
from collections.abc import Mapping
from dataclasses import dataclass

import numpy

from . import _brantel

FIT_FIELDS = ("kappa", "theta", "sigma", "rho", "v0")
JUMP_FIELDS = ("jump_intensity", "jump_mean", "jump_vol")
MODELS = ("heston", "piecewise", "bates")
PIECEWISE_FIELDS = ("kappa", "theta", "sigma", "rho")


@dataclass(frozen=True)
class CalibrationResult:
    """What brantel.calibrate returns, in the order of X_BrantelCalibrate's rows.

    kappa, theta, sigma, rho, v0  the fitted model (rows 5 to 9 of a model range);
                for a piecewise fit the first piece's kappa, theta, sigma, rho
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
                held at a bound (a Heston fit's only; None for the others)
    model_name  "heston", "piecewise" or "bates": the model fitted
    pieces      a piecewise fit's pieces, a list of (end, kappa, theta, sigma,
                rho) in order from today (brantel.price's pieces=); None for the
                other models
    jumps       a Bates fit's (intensity per year, mean and vol of the log-jump),
                brantel.price's jumps=; None for the other models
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
    model_name: str = "heston"
    pieces: list = None
    jumps: tuple = None
    surface: tuple = None  # the quotes fitted: maturities, strikes, vols, rates, dividends

    def quote_sensitivities(self, product, maturity, call_put, strike, lower=0.0, upper=0.0, rebate=0.0, rate=0.0,
                            dividend=0.0, **options):
        """The sensitivity of one option's price (brantel.price's arguments, the
        model this fit's) to each quote's vol through the fit: a numpy array in
        the quotes' order, whose sum is the sensitivity to a parallel shift of
        the surface (X_BrantelQuoteVega; brantel.risk.quote_sensitivities)."""
        from .risk import quote_sensitivities
        return quote_sensitivities(self, product, maturity, call_put, strike, lower, upper, rebate, rate, dividend,
                                   **options)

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
        theta, sigma, rho, v0) for an option of this maturity, twelve with a
        Bates fit's jumps after them: the rate and the dividend yield
        interpolated linearly in maturity between those quoted, flat beyond
        them. A piecewise fit's pieces go with it as pieces=."""
        times = [c[0] for c in self.curve]
        rate = float(numpy.interp(maturity, times, [c[1] for c in self.curve]))
        dividend = float(numpy.interp(maturity, times, [c[2] for c in self.curve]))
        jumps = list(self.jumps) if self.jumps is not None else []
        return [self.spot, rate, dividend, float(maturity)] + self.numbers() + jumps

    def smile(self, maturity, strikes, rate=None, dividend=None):
        """The model's implied volatilities at these strikes of one maturity (NaN
        where a price has none), with the curve's rate and dividend unless given."""
        m = self.model(maturity)
        rate = m[1] if rate is None else rate
        dividend = m[2] if dividend is None else dividend
        strikes = numpy.asarray(strikes, dtype=float)
        if self.model_name == "heston":
            vols = _brantel.smile(self.spot, self.numbers(), float(maturity), float(rate), float(dividend),
                                  strikes.ravel().tolist())
        else:
            pieces = self.pieces or [(self.curve[-1][0], self.kappa, self.theta, self.sigma, self.rho)]
            vols = _brantel.shaped_smile(self.spot, pieces, self.v0, None if self.jumps is None else list(self.jumps),
                                         float(maturity), float(rate), float(dividend), strikes.ravel().tolist())
        return numpy.array(vols).reshape(strikes.shape)


def _per_quote(value, count, name):
    try:
        array = numpy.asarray(value, dtype=float)
    except (TypeError, ValueError):
        raise ValueError("%s must be numbers, one per quote or one for all" % name) from None
    if array.ndim > 1 or (array.ndim == 1 and array.size not in (1, count)):
        raise ValueError("%s must be one number or one per quote (%d), got %d" % (name, count, array.size))
    return numpy.broadcast_to(array.ravel() if array.ndim else array, (count,)).astype(float)


def _start(start, jumps=False):
    if start is None:
        return None
    fields = FIT_FIELDS + (JUMP_FIELDS if jumps else ())
    if isinstance(start, Mapping):
        missing = [f for f in fields if f not in start]
        if missing:
            raise ValueError("start lacks %s" % ", ".join(missing))
        unknown = [k for k in start if k not in fields]
        if unknown:
            raise ValueError("start: %s is not one of %s" % (", ".join(map(str, unknown)), ", ".join(fields)))
        start = [start[f] for f in fields]
    try:
        values = [float(v) for v in start]
    except (TypeError, ValueError):
        raise ValueError("start: numbers %s, got %r" % (", ".join(fields), start)) from None
    if len(values) != len(fields):
        raise ValueError("start needs %d numbers (%s), got %d" % (len(fields), ", ".join(fields), len(values)))
    return values


def _shape(model, breaks, piecewise):
    """The model's name, and for a piecewise fit its break times and four flags."""
    name = str(model).strip().lower() if model is not None else "heston"
    if name not in MODELS:
        raise ValueError('model must be "heston", "piecewise" or "bates", got %r' % (model,))
    if name != "piecewise":
        if breaks is not None:
            raise ValueError('breaks are for model="piecewise" only')
        return name, [], [False] * 4
    if breaks is None:
        raise ValueError('breaks: model="piecewise" needs its break times in years, e.g. breaks=[0.25]')
    try:
        times = [float(t) for t in numpy.atleast_1d(numpy.asarray(breaks, dtype=float)).ravel()]
    except (TypeError, ValueError):
        raise ValueError("breaks must be numbers (times in years), got %r" % (breaks,)) from None
    names = (piecewise,) if isinstance(piecewise, str) else tuple(piecewise or ("kappa",))
    flags = [False] * 4
    for n in names:
        key = str(n).strip().lower()
        if key not in PIECEWISE_FIELDS:
            raise ValueError("piecewise: %r is not one of kappa, theta, sigma, rho" % (n,))
        flags[PIECEWISE_FIELDS.index(key)] = True
    return name, times, flags


def calibrate(spot, maturities, strikes, vols, rates=0.0, dividends=0.0, start=None, rows=None, model="heston",
              breaks=None, piecewise=("kappa",)):
    """The Heston model whose Black implied volatilities are nearest the quotes'
    in least squares, as X_BrantelCalibrate fits them; or with model="piecewise"
    its kappa, theta, sigma, rho constant between the break times `breaks`
    (those named in `piecewise`, kappa alone by default; v0 one number), or with
    model="bates" Heston with Bates's lognormal jumps.

    One entry per quote in maturities (years), strikes and vols (Black implied
    volatilities); rates (continuously compounded zero rates) and dividends
    (dividend yields) to each quote's maturity, a number for all or one per
    quote. At each quote the out-of-the-money option is fitted: the call where
    the strike is at or above the forward, the put below. start: kappa, theta,
    sigma, rho, v0 (then jump_intensity, jump_mean, jump_vol for "bates") as a
    sequence or a mapping by those names; a piecewise number's one value starts
    every piece; without it the fit starts from the surface's own variances
    (from the Heston fit for the other models). rows: the number each quote has in the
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
    name, times, flags = _shape(model, breaks, piecewise)
    curve = tuple(sorted({(float(t), float(r), float(q)) for t, r, q in zip(maturities, rates, dividends)}))
    if name == "heston":
        out = _brantel.calibrate(float(spot), maturities.tolist(), strikes.tolist(), vols.tolist(), rates.tolist(),
                                 dividends.tolist(), _start(start), rows)
        fit = CalibrationResult(*out[:10], residuals=numpy.array(out[10]), spot=float(spot), curve=curve,
                                undetermined=tuple(n for n, d in zip(FIT_FIELDS, out[11]) if not d),
                                bounds=tuple(out[12]), uncompensated=dict(zip(FIT_FIELDS, out[13])),
                                surface=(maturities, strikes, vols, rates, dividends))
    else:
        jumps = name == "bates"
        out = _brantel.calibrate_shaped(float(spot), maturities.tolist(), strikes.tolist(), vols.tolist(),
                                        rates.tolist(), dividends.tolist(), times, flags, jumps, _start(start, jumps),
                                        rows)
        pieces, v0, jump_numbers = [tuple(p) for p in out[0]], out[1], out[2]
        first = pieces[0]
        fit = CalibrationResult(first[1], first[2], first[3], first[4], v0, *out[3:8],
                                residuals=numpy.array(out[8]), spot=float(spot), curve=curve,
                                undetermined=tuple(n for n, d in zip(FIT_FIELDS + JUMP_FIELDS, out[9]) if not d),
                                model_name=name, pieces=pieces if name == "piecewise" else None,
                                jumps=tuple(jump_numbers) if jumps else None,
                                surface=(maturities, strikes, vols, rates, dividends))
    if fit.note():
        warnings.warn("brantel.calibrate: " + fit.note(), RuntimeWarning, stacklevel=2)
    return fit
