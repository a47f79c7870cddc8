"""brantel.risk: the price's sensitivities, as the worksheet function X_BrantelRisk gives them."""

from typing import Mapping, NamedTuple, Optional, Sequence, Union

import numpy

from . import _brantel
from .pricing import (AccuracyLike, ModelLike, MODEL_FIELDS, _accuracy, _call_put, _curves, _dividends, _method,
                      _model_and_jumps, _number, _numbers, _pieces, _schedule_dates)


class RiskResult(NamedTuple):
    """The price and its sensitivities; the worksheet's rows in the same order.

    price, delta (dV/dS), gamma (d2V/dS2), vega (dV/d(sqrt v0)), theta (dV/dt
    per year of calendar time), rho (dV/dr), phi (dV/dq), vanna
    (d2V/dS d(sqrt v0)), volga (d2V/d(sqrt v0)2), d_kappa, d_theta, d_sigma,
    d_rho, d_v0 (dV/d of each model number, v0 the variance), error (the
    price's estimated absolute error), and formula: True where the formula
    gave them, False for the scheme's bumps on its frozen grid.
    """

    price: float
    delta: float
    gamma: float
    vega: float
    theta: float
    rho: float
    phi: float
    vanna: float
    volga: float
    d_kappa: float
    d_theta: float
    d_sigma: float
    d_rho: float
    d_v0: float
    error: float
    formula: bool


def risk(product: str, model: ModelLike, call_put: int, strike: float, lower: float = 0.0, upper: float = 0.0,
         rebate: float = 0.0, accuracy: AccuracyLike = None, method: Optional[str] = None, *,
         curves: Optional[Mapping] = None, dividends: Optional[Sequence] = None,
         monitoring: Union[None, int, Sequence] = None, exercise: Union[None, int, Sequence] = None,
         jumps: Optional[Sequence] = None, pieces: Optional[Sequence] = None) -> RiskResult:
    """The price of one option and its sensitivities, as X_BrantelRisk gives them.

    The arguments are brantel.price's. A European "Vanilla" priced by the
    formula takes every sensitivity from the characteristic function (the
    rate's and the dividend yield's from the identities rho = T(S delta - V),
    phi = -T S delta); every other pricing, on the scheme, takes rho, phi,
    vanna, volga and the model numbers' by central differences on the grid of
    its own price held fixed (rates by 1e-4, kappa, theta, sigma by 1e-3 of
    themselves, rho by 1e-3), d_v0 from the grid's vega. Every sensitivity is
    0 for a barrier already touched. A "KnockIn" or a "Touch" sums its
    parity's legs (the vanilla less the knock-out plus the rebate times the
    no-touch; e^(-rT) less the no-touch), each priced to the same accuracy.

    Raises ValueError with the cell's text for pieces, and on the scheme for
    curves, cash dividends or sigma = 0; otherwise as brantel.price.
    """
    model, jumps = _model_and_jumps(model, jumps)
    figures = _brantel.risk_sensitivities(str(product), _numbers(model, MODEL_FIELDS, "model"), _accuracy(accuracy),
                                          _call_put(call_put), _number(strike, "strike"), _number(lower, "lower"),
                                          _number(upper, "upper"), _number(rebate, "rebate"), _method(method),
                                          _curves(curves), _dividends(dividends),
                                          _schedule_dates(monitoring, exercise), jumps, _pieces(pieces))
    return RiskResult(*figures)


RISK_NAMES = tuple(_brantel.RISK_NAMES)



def quote_sensitivities(fit, product, maturity, call_put, strike, lower=0.0, upper=0.0, rebate=0.0, rate=0.0,
                        dividend=0.0, **options):
    """dV/d(each quote's vol) of one option's price under the model fitted by
    brantel.calibrate, through the fit (CalibrationResult.quote_sensitivities)."""
    if fit.bounds:
        raise ValueError("the fit is held at a bound (%s): there the quotes move the model along the bound, not "
                         "by the normal equations; the quotes' sensitivities are not computed at a bound: give "
                         "quotes the model fits inside its bounds" % ", ".join(fit.bounds))
    if fit.surface is None:
        raise ValueError("the fit keeps no quotes: fit them with brantel.calibrate")
    model = [fit.spot, float(rate), float(dividend), float(maturity)] + fit.numbers()
    r = risk(product, model, call_put, strike, lower, upper, rebate, **options)
    maturities, strikes, vols, rates, dividends = (numpy.asarray(c, dtype=float).tolist() for c in fit.surface)
    gradient = [r.d_kappa, r.d_theta, r.d_sigma, r.d_rho, r.d_v0]
    return numpy.array(_brantel.quote_sensitivities(fit.spot, maturities, strikes, vols, rates, dividends,
                                                    fit.numbers(), gradient))


# The columns a book's row adds for its risk, after the price's own (price,
# delta, gamma, vega, theta, error), in RiskResult's order.
BOOK_COLUMNS = ("rho", "phi", "vanna", "volga", "d_kappa", "d_theta", "d_sigma", "d_rho", "d_v0")


def book_figures(trade):
    """The risk columns of a book's trade (a dict of brantel.price's arguments, as
    brantel.trades.make_trade makes it), by BOOK_COLUMNS' names; ValueError with
    the cell's text where it has none."""
    names = ("curves", "dividends", "monitoring", "exercise", "jumps", "pieces")
    options = {k: trade.get(k) for k in names}
    r = risk(trade["product"], trade["model"], trade["call_put"], trade["strike"], trade.get("lower", 0.0),
             trade.get("upper", 0.0), trade.get("rebate", 0.0), trade.get("accuracy"), trade.get("method"),
             **options)
    return {c: getattr(r, c) for c in BOOK_COLUMNS}


# brantel.risk is this function, not the module, once the package is imported:
# code that reaches the module as "from . import risk" finds these on it too.
risk.BOOK_COLUMNS = BOOK_COLUMNS
risk.book_figures = book_figures
