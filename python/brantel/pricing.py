"""The two pricings of the add-in, with their arguments checked and documented."""

import math
import numbers
from collections.abc import Mapping, Sequence
from typing import NamedTuple, Optional, Union

from . import _brantel, broadcast

# The worksheet's model range, top to bottom.
MODEL_FIELDS = ("spot", "rate", "dividend", "maturity", "kappa", "theta", "sigma", "rho", "v0")
# The worksheet's settings range of X_Brantel, top to bottom.
SETTINGS_FIELDS = ("variance_intervals", "log_spot_intervals", "time_steps", "solver")

ModelLike = Union[Mapping, Sequence]
AccuracyLike = Union[None, float, Sequence]


class Grid(NamedTuple):
    """Interval and step counts of a pricing grid."""
    variance_intervals: int
    log_spot_intervals: int
    time_steps: int


class PriceResult(NamedTuple):
    """What brantel.price returns, in the order of X_BrantelPrice's rows: numbers
    for one option, numpy arrays of the arguments' broadcast shape for arrays.

    price   the option's value today, in the currency of the spot
    delta   dV/dS
    gamma   d2V/dS2
    vega    dV/d(sqrt v0), per unit of volatility (per 100 volatility points)
    theta   dV/dt per year of calendar time
    error   an estimate of the price's absolute error
    grid    the grid of the finest pricing behind the figures, None when the
            semi-analytic formula priced or nothing was (a barrier touched);
            for arrays a Grid of three integer arrays, 0 where there is none
    """
    price: float
    delta: float
    gamma: float
    vega: float
    theta: float
    error: float
    grid: Optional[Grid]


class Surface(NamedTuple):
    """What brantel.surface returns: X_Brantel's result table taken apart.

    price      the value at today's spot and variance, interpolated on the grid
    variances  the variance grid, ascending from 0 (one value per row of values)
    spots      the spot grid, ascending (one value per column of values)
    values     the option's value at each variance (row) and spot (column)
    """
    price: float
    variances: "numpy.ndarray"
    spots: "numpy.ndarray"
    values: "numpy.ndarray"


def _numbers(values, fields, what):
    """A mapping by the field names, or a sequence in the worksheet's order, as floats.

    A sequence of the wrong length is passed on: the core refuses it with the cell's text."""
    if isinstance(values, Mapping):
        unknown = sorted(set(values) - set(fields))
        if unknown:
            raise ValueError("%s: unknown field %s; the fields are %s" % (what, ", ".join(map(repr, unknown)),
                                                                       ", ".join(fields)))
        missing = [f for f in fields if f not in values]
        if missing:
            raise ValueError("%s: missing %s; the fields are %s" % (what, ", ".join(missing), ", ".join(fields)))
        values = [values[f] for f in fields]
    elif isinstance(values, (str, bytes)) or not isinstance(values, (Sequence, _array_types())):
        raise TypeError("%s must be a mapping or a sequence of numbers, not %s" % (what, type(values).__name__))
    out = []
    for k, v in enumerate(values):
        name = fields[k] if k < len(fields) else "number"
        try:
            out.append(float(v))
        except (TypeError, ValueError):
            raise ValueError("%s: %s (row %d) is not a number: %r" % (what, name, k + 1, v)) from None
    return out


JUMP_FIELDS = ("jump_intensity", "jump_mean", "jump_vol")


def _model_and_jumps(model, jumps):
    """The nine model numbers and the jumps as a column for the core: from
    `jumps=(intensity, mean, vol)`, the mapping keys of JUMP_FIELDS, or a
    model sequence of twelve numbers; None where there are none."""
    given = None
    if isinstance(model, Mapping) and any(k in model for k in JUMP_FIELDS):
        model = dict(model)
        given = [model.pop(k, float("nan")) for k in JUMP_FIELDS]
    elif (not isinstance(model, (Mapping, str, bytes)) and isinstance(model, (Sequence, _array_types()))
          and len(model) == 12):
        given = list(model[9:])
        model = list(model[:9])
    if jumps is not None:
        if given is not None:
            raise ValueError("jumps: given both in the model and as jumps=; give them once")
        if isinstance(jumps, (str, bytes)) or not isinstance(jumps, (Sequence, _array_types())) or len(jumps) != 3:
            raise ValueError("jumps: three numbers (intensity, mean, vol) of the log-jump, got %r" % (jumps,))
        given = list(jumps)
    if given is None:
        return model, None
    column = []
    for name, v in zip(JUMP_FIELDS, given):
        try:
            column.append([float(v)])
        except (TypeError, ValueError):
            raise ValueError("jumps: %s is not a number: %r" % (name, v)) from None
    return model, column


def _pieces(pieces):
    """Piecewise kappa, theta, sigma, rho: rows (end time, kappa, theta, sigma, rho)."""
    if pieces is None:
        return None
    if isinstance(pieces, (str, bytes)) or not isinstance(pieces, (Sequence, _array_types())) or len(pieces) == 0:
        raise ValueError("pieces: a sequence of rows (end time, kappa, theta, sigma, rho), got %r" % (pieces,))
    rows = []
    for k, row in enumerate(pieces):
        if isinstance(row, (str, bytes)) or not isinstance(row, (Sequence, _array_types())) or len(row) != 5:
            raise ValueError("pieces: row %d must be (end time, kappa, theta, sigma, rho), got %r" % (k + 1, row))
        try:
            rows.append([float(v) for v in row])
        except (TypeError, ValueError):
            raise ValueError("pieces: row %d holds a value that is not a number: %r" % (k + 1, row)) from None
    return rows


def _array_types():
    # numpy is needed only when it is used: a numpy array is then a sequence too.
    import sys
    numpy = sys.modules.get("numpy")
    return (numpy.ndarray,) if numpy is not None else ()


def _number(value, name):
    """A contract argument as a float, or a ValueError that names it."""
    try:
        return float(value)
    except (TypeError, ValueError):
        raise ValueError("%s is not a number: %r" % (name, value)) from None


def _call_put(call_put):
    """The worksheet's rule: 1 or more for a call, 0 or less for a put."""
    if isinstance(call_put, numbers.Real) and math.isfinite(call_put):
        return 1 if call_put >= 1 else 0
    raise TypeError("call_put must be a number (1 or more for a call, 0 or less for a put), not %r" % (call_put,))


def _accuracy(accuracy):
    if accuracy is None:
        return None
    if isinstance(accuracy, bool):
        raise TypeError("accuracy must be None, a number or three whole numbers, not a bool")
    if isinstance(accuracy, numbers.Real):
        return [float(accuracy)]
    if isinstance(accuracy, (str, bytes)):
        _brantel.refuse_accuracy("a text")
    if isinstance(accuracy, (Sequence, _array_types())):
        return _numbers(list(accuracy), ("variance_intervals", "log_spot_intervals", "time_steps"), "accuracy")
    raise TypeError("accuracy must be None, a number or three whole numbers, not %s" % type(accuracy).__name__)


def _method(method):
    if method is None:
        return ""
    if not isinstance(method, str):
        raise TypeError("method must be None, \"auto\", \"pde\" or \"analytic\", not %s" % type(method).__name__)
    return method


CURVE_FIELDS = ("times", "rates", "dividends")


def _floats(values, what):
    """A sequence of numbers as floats (NaN stays a blank cell, which the core names), or a ValueError."""
    if isinstance(values, (str, bytes, Mapping)) or not isinstance(values, (Sequence, _array_types())):
        raise ValueError("%s must be a sequence of numbers, not %s" % (what, type(values).__name__))
    out = []
    for k, v in enumerate(values):
        if isinstance(v, bool):
            raise ValueError("%s: item %d is not a number: %r" % (what, k + 1, v))
        try:
            out.append(float(v))
        except (TypeError, ValueError):
            raise ValueError("%s: item %d is not a number: %r" % (what, k + 1, v)) from None
    return out


def _curves(curves):
    """dict(times=..., rates=..., dividends=...) as the rows (time, rate[, dividend yield])."""
    if curves is None:
        return None
    if not isinstance(curves, Mapping):
        raise ValueError("curves must be a mapping dict(times=[...], rates=[...], dividends=[...]) (dividends "
                         "optional), not %s" % type(curves).__name__)
    unknown = sorted(set(curves) - set(CURVE_FIELDS))
    if unknown:
        raise ValueError("curves: unknown field %s; the fields are times, rates and optionally dividends"
                         % ", ".join(map(repr, unknown)))
    missing = [f for f in CURVE_FIELDS[:2] if f not in curves]
    if missing:
        raise ValueError("curves: missing %s; the fields are times, rates and optionally dividends"
                         % " and ".join(missing))
    columns = [_floats(curves[f], "curves: " + f) for f in CURVE_FIELDS if curves.get(f) is not None]
    if not columns[0]:
        raise ValueError("curves: times is empty; give at least one pillar")
    for f, column in zip(CURVE_FIELDS[1:], columns[1:]):
        if len(column) != len(columns[0]):
            raise ValueError("curves: %d times but %d %s; give one for each time" % (len(columns[0]), len(column), f))
    return [list(row) for row in zip(*columns)]


def _dividends(dividends):
    """[(t, D), ...] as the rows (time, amount)."""
    if dividends is None:
        return None
    if isinstance(dividends, (str, bytes, Mapping)) or not isinstance(dividends, (Sequence, _array_types())):
        raise ValueError("dividends must be a sequence of (time, amount) pairs, not %s" % type(dividends).__name__)
    rows = []
    for k, pair in enumerate(dividends):
        if isinstance(pair, (str, bytes)) or not isinstance(pair, (Sequence, _array_types())) or len(pair) != 2:
            raise ValueError("dividends: item %d must be a (time, amount) pair, got %r" % (k + 1, pair))
        rows.append(_floats(pair, "dividends: item %d" % (k + 1)))
    if not rows:
        raise ValueError("dividends: the sequence is empty; give None for no cash dividends")
    return rows


def _dates(dates, what):
    """A whole number n (n dates equally spaced up to maturity) or a sequence of times as the core's range."""
    if isinstance(dates, bool):
        raise ValueError("%s must be a whole number of dates or a sequence of times, not a bool" % what)
    if isinstance(dates, numbers.Integral):
        if dates < 1:
            raise ValueError("%s: a whole number of dates is 1 or more, got %d" % (what, dates))
        return [[float(dates)]]
    if isinstance(dates, numbers.Real):
        raise ValueError("%s must be a whole number of dates or a sequence of times, got %r" % (what, dates))
    times = _floats(dates, what)
    if not times:
        raise ValueError("%s: the sequence of times is empty" % what)
    # A single cell is read as a count: one time goes with a blank cell below it.
    return [[t] for t in times] + ([[math.nan]] if len(times) == 1 else [])


def _schedule_dates(monitoring, exercise):
    if monitoring is not None and exercise is not None:
        raise ValueError("give monitoring (a barrier's dates) or exercise (a \"Bermudan\"'s dates), not both")
    if monitoring is not None:
        return _dates(monitoring, "monitoring")
    return None if exercise is None else _dates(exercise, "exercise")


def price(product: str, model: ModelLike, call_put: int, strike: float, lower: float = 0.0, upper: float = 0.0,
          rebate: float = 0.0, accuracy: AccuracyLike = None, method: Optional[str] = None, *,
          curves: Optional[Mapping] = None, dividends: Optional[Sequence] = None,
          monitoring: Union[None, int, Sequence] = None, exercise: Union[None, int, Sequence] = None,
          jumps: Optional[Sequence] = None, pieces: Optional[Sequence] = None, threads: Optional[int] = None,
          errors: str = "raise") -> PriceResult:
    """Prices one option as the worksheet function X_BrantelPrice does, or many at once.

    product   "Vanilla" (European call or put), "American" (exercisable at any
              time up to maturity), "Barrier" (knock-out call or put paying the
              rebate when the spot touches a barrier), "KnockIn" (comes alive
              when the spot touches a barrier; the rebate is paid at maturity if
              none was touched), "DNT" (no-touch: pays 1 at maturity unless a
              barrier is touched), "Touch" (pays 1 at maturity if a barrier
              was touched) or "Bermudan" (exercisable at the dates given by
              exercise and at maturity), spelt exactly so
    model     the nine model numbers, as a sequence in the worksheet's order or
              a mapping with these keys:
                spot      spot S0, in currency, > 0
                rate      interest rate r, continuously compounded, per year
                dividend  dividend yield q, continuous, per year
                maturity  maturity T in years, > 0
                kappa     mean-reversion speed, per year, > 0
                theta     long-run variance (volatility squared: 0.04 is 20%), >= 0
                sigma     volatility of variance, per square root of a year, >= 0
                rho       correlation of spot and variance, -1 to 1
                v0        today's variance (volatility squared), >= 0
    call_put  1 or more for a call, 0 or less for a put ("DNT" ignores it)
    strike    the strike, positive ("DNT" uses it only to place grid points)
    lower, upper
              the barriers L < U of "Barrier", "KnockIn", "DNT" and "Touch",
              in currency; 0 is no barrier on that side (one or two
              barriers); a spot on or beyond one has touched it: the
              knock-out is its rebate, the no-touch 0, the touch e^(-rT), the
              knock-in the vanilla; "Vanilla" ignores them, "American" needs
              both 0, as does "Bermudan"
    rebate    "Barrier": paid when the spot touches a barrier; "KnockIn": paid
              at maturity if no barrier was touched; "American" and
              "Bermudan": must be 0
    accuracy  None for the default target (an absolute error of 1e-5 x spot);
              a number: the absolute price error asked for, in currency;
              three whole numbers (variance intervals, log-spot intervals,
              time steps): one fixed grid (always the finite-element scheme)
    method    None or "auto": the semi-analytic formula for a "Vanilla" (its
              error estimate near 1e-15 of the spot, in microseconds), the
              finite-element scheme for the other products and for a fixed
              grid; "pde": always the scheme; "analytic": always the
              formula, a ValueError for a product that has none (or for
              cash dividends)
    curves    None for the model's flat rate and dividend yield, or
              dict(times=[t1, ...], rates=[z1, ...], dividends=[y1, ...]):
              zero rates (continuously compounded, per year) at pillar times
              in years, ascending; discount factors log-linear between
              pillars, the first rate before the first pillar, the last
              forward after the last; dividends (zero dividend yields) may be
              left out for the model's flat yield. The model's rate and
              dividend are then unused
    dividends None or cash dividends [(t, D), ...]: at time t (years,
              ascending) the spot drops by the amount D (in currency); those
              after maturity are ignored. The formula has none: "auto" takes
              the scheme
    monitoring
              None for a barrier watched at every moment; for "Barrier",
              "KnockIn", "DNT" and "Touch" the dates it is watched at: a whole
              number n (n dates equally spaced up to maturity, maturity
              included: 252 is daily over a year of 252 days) or the times
              [t1, ...] in years, ascending, none after maturity
    exercise  "Bermudan" only (and needed there): its exercise dates, as for
              monitoring; maturity is always one. monitoring and exercise are
              two names of one argument: give at most one
    jumps     None, or Bates's lognormal jumps (intensity per year, mean and
              volatility of the log-jump), compensated; also the model
              mapping's keys jump_intensity, jump_mean, jump_vol, or a model
              sequence of twelve numbers. A European "Vanilla" takes them by
              the formula, every other product (and method "pde") by the
              scheme with the jumps' integral (sigma above 0)
    pieces    None, or piecewise-constant kappa, theta, sigma, rho: rows
              (end time, kappa, theta, sigma, rho), each from the end of the
              row before (today for the first), the last beyond its end; they
              replace the model's kappa, theta, sigma, rho (still checked)

    threads   for arrays: the threads that price them, None for the machine's
              cores; 1 prices on the calling thread alone
    errors    "raise": an option that cannot be priced raises, as for one
              option; "nan": its figures are NaN (its grid 0)

    Arrays: call_put, strike, lower, upper, rebate and the model's spot and
    maturity may each be a number, a list or a numpy array; they broadcast as
    numpy does, and every figure of the result is an array of that shape,
    each element what the call with that element's numbers gives, to the
    bit. The other arguments are shared by all. Vanillas priced by the
    formula share the characteristic function's evaluations between the
    strikes of one spot and maturity.

    Returns a PriceResult: price, delta (dV/dS), gamma (d2V/dS2), vega
    (dV/d(sqrt v0), per unit of volatility), theta (dV/dt per year), error
    (the estimated absolute error of the price) and the grid used (None for
    the formula).

    Raises ValueError with the text the worksheet cell would show when the
    inputs cannot be priced (its texts call monitoring and exercise "dates"),
    or for curves, dividends or dates of the wrong shape; MemoryError when the
    grid does not fit in memory. For arrays the text ends with the element's
    index. The interpreter lock is released while it prices, so threads price
    in parallel; Ctrl-C stops it on the main thread.
    """
    broadcast.check_errors(errors)
    threads = broadcast.thread_count(threads)
    model, jumps = _model_and_jumps(model, jumps)
    arrays = broadcast.pricing_arguments(model, MODEL_FIELDS, (call_put, strike, lower, upper, rebate))
    if arrays is not None:
        shape, model, flat = arrays
        figures, grids, failures = _brantel.price_many(
            str(product), _numbers(model, MODEL_FIELDS, "model"), _accuracy(accuracy), _method(method),
            _curves(curves), _dividends(dividends), _schedule_dates(monitoring, exercise), jumps, _pieces(pieces),
            flat["spot"], flat["maturity"], flat["call_put"], flat["strike"], flat["lower"], flat["upper"],
            flat["rebate"], threads, errors == "raise")
        if failures and errors == "raise":
            index, text, memory = failures[0]
            where = " (at index %s)" % (broadcast.index_of(index, shape),)
            raise (MemoryError if memory else ValueError)(text + where)
        columns = [figures[:, j].reshape(shape) for j in range(6)]
        return PriceResult(*columns, Grid(*(grids[:, j].reshape(shape) for j in range(3))))
    if errors == "nan":
        try:
            return _price_one(product, model, call_put, strike, lower, upper, rebate, accuracy, method, curves,
                              dividends, monitoring, exercise, jumps, pieces)
        except (ValueError, MemoryError):
            return PriceResult(*([math.nan] * 6), None)
    return _price_one(product, model, call_put, strike, lower, upper, rebate, accuracy, method, curves, dividends,
                      monitoring, exercise, jumps, pieces)


def _price_one(product, model, call_put, strike, lower, upper, rebate, accuracy, method, curves, dividends,
               monitoring, exercise, jumps, pieces):
    figures = _brantel.price_with_greeks(str(product), _numbers(model, MODEL_FIELDS, "model"), _accuracy(accuracy),
                                         _call_put(call_put), _number(strike, "strike"), _number(lower, "lower"),
                                         _number(upper, "upper"), _number(rebate, "rebate"), _method(method),
                                         _curves(curves), _dividends(dividends),
                                         _schedule_dates(monitoring, exercise), jumps, _pieces(pieces))
    return PriceResult(*figures[:6], None if figures[6] is None else Grid(*figures[6]))


def surface(product: str, model: ModelLike, settings: Union[Mapping, Sequence], call_put: int, strike: float,
            lower: float = 0.0, upper: float = 0.0, rebate: float = 0.0) -> Surface:
    """Prices one option on one grid as the worksheet function X_Brantel does and returns the whole surface.

    product, model, call_put, strike, lower, upper, rebate
              as for brantel.price (see help(brantel.price))
    settings  the four settings, as a sequence in the worksheet's order or a
              mapping with these keys (each cut to a whole number toward zero):
                variance_intervals  at least 1; 20 to 80 is sensible
                log_spot_intervals  at least 1; about three times the variance intervals
                time_steps          from maturity back to today, 50 to 200 per year
                solver              0 own restarted GMRES, 1 the numerical library's GMRES,
                                    any other value CGS

    Returns a Surface: the price, the variance grid (variance_intervals + 1
    values from 0), the spot grid (log_spot_intervals + 1 spots, ascending) and
    the values, one row per variance and one column per spot (numpy arrays).

    Raises ValueError with the cell's text, MemoryError when the grid does not
    fit in memory; releases the interpreter lock while it prices.
    """
    table = _brantel.surface_table(str(product), _numbers(model, MODEL_FIELDS, "model"),
                                   _numbers(settings, SETTINGS_FIELDS, "settings"), _call_put(call_put),
                                   _number(strike, "strike"), _number(lower, "lower"), _number(upper, "upper"),
                                   _number(rebate, "rebate"))
    return Surface(float(table[0, 0]), table[1:, 0], table[0, 1:], table[1:, 1:])


def stop_every_pricing(stop: bool) -> None:
    """While stop is True, every pricing of the process, on any thread, ends at its
    next time step with ValueError ("the pricing was interrupted"): how a program
    that prices on a pool of threads stops them all at once."""
    _brantel.stop_every_pricing(bool(stop))
