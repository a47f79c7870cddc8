"""Heston prices of equity options by finite elements: the add-in's pricing in Python.

brantel.price    the price with delta, gamma, vega, theta and an error estimate (X_BrantelPrice)
brantel.surface  the price and the whole value surface on the grid (X_Brantel)
brantel.implied_vol  the Black-Scholes volatility of European prices (X_BrantelImpliedVol)
brantel.calibrate  the Heston model fitted to implied volatilities (X_BrantelCalibrate)
brantel.price_frame  a pandas DataFrame of trades priced as the book prices a CSV book
brantel.risk     the price and its sensitivities to the market and the model (X_BrantelRisk)

python3 -m brantel.calibrate fits a CSV of quotes and draws the fit.
python3 -m brantel.book prices a CSV book of trades, in-process or on a Dask cluster.
"""

from .fitting import CalibrationResult, calibrate
from .pricing import MODEL_FIELDS, SETTINGS_FIELDS, Grid, PriceResult, Surface, price, surface

from .risk import RISK_NAMES, RiskResult, risk
from .volatility import implied_vol
from .frame import price_frame

__all__ = ["price", "price_frame", "risk", "RiskResult", "RISK_NAMES", "surface", "implied_vol", "calibrate", "CalibrationResult", "PriceResult", "Surface", "Grid", "MODEL_FIELDS", "SETTINGS_FIELDS"]
