"""The Black-Scholes implied volatility of European prices, as X_BrantelImpliedVol gives it."""

import math
import numbers

from . import _brantel

ARGUMENTS = ("price", "spot", "rate", "dividend", "maturity", "call_put", "strike")


def implied_vol(price, spot, rate, dividend, maturity, call_put, strike, errors="raise"):
    """The Black-Scholes volatility that gives each price, to full double precision.

    price     the option's price, in the currency of the spot
    spot      spot S0, > 0
    rate      interest rate r, continuously compounded, per year
    dividend  dividend yield q, continuous, per year
    maturity  maturity T in years, > 0
    call_put  1 or more for a call, 0 or less for a put
    strike    the strike K, > 0
    errors    "raise": a ValueError for the first element that has no
              volatility; "nan": NaN for each such element

    Each argument is a number or a numpy array; arrays broadcast as numpy
    does. Numbers give a float, arrays an array of the broadcast shape.

    A price has a volatility when it lies within the no-arbitrage bounds:
    from the discounted intrinsic value of the forward, max(0, S e^(-qT) -
    K e^(-rT)) for a call, max(0, K e^(-rT) - S e^(-qT)) for a put, which
    gives 0 (no time value), up to but not including S e^(-qT) for a call and
    K e^(-rT) for a put. The ValueError carries the worksheet cell's text,
    naming the argument or the bound, and for arrays the element's index.
    """
    if errors not in ("raise", "nan"):
        raise ValueError("errors must be \"raise\" or \"nan\", not %r" % (errors,))
    values = (price, spot, rate, dividend, maturity, call_put, strike)
    if all(isinstance(v, numbers.Real) and not isinstance(v, bool) for v in values):
        return _one(values, errors)
    import numpy
    arrays = []
    for name, v in zip(ARGUMENTS, values):
        try:
            a = numpy.asarray(v, dtype=float)
        except (TypeError, ValueError):
            raise ValueError("%s is not a number or an array of numbers: %r" % (name, v)) from None
        arrays.append(a)
    try:
        shaped = numpy.broadcast_arrays(*arrays)
    except ValueError:
        shapes = ", ".join("%s %s" % (n, a.shape) for n, a in zip(ARGUMENTS, arrays))
        raise ValueError("the arrays do not broadcast together: " + shapes) from None
    shape = shaped[0].shape
    if not numpy.all(numpy.isfinite(shaped[5])):
        raise ValueError("call_put must be a number (1 or more for a call, 0 or less for a put)")
    flat = [numpy.ascontiguousarray(a, dtype=float).ravel() for a in shaped]
    vols, failed, text = _brantel.implied_vols(*flat, errors == "raise")
    if failed >= 0 and errors == "raise":
        raise ValueError("%s (at index %s)" % (text, numpy.unravel_index(failed, shape) if shape else ()))
    return vols.reshape(shape)


def _one(values, errors):
    if not math.isfinite(values[5]):
        raise ValueError("call_put must be a number (1 or more for a call, 0 or less for a put)")
    vols, failed, text = _brantel.implied_vols(*([float(v)] for v in values), True)
    if failed >= 0:
        if errors == "nan":
            return math.nan
        raise ValueError(text)
    return float(vols[0])
