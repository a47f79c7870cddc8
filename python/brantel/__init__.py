"""Heston prices of equity options by finite elements: the add-in's pricing in Python.

brantel.price    the price with delta, gamma, vega, theta and an error estimate (X_BrantelPrice)
brantel.surface  the price and the whole value surface on the grid (X_Brantel)
brantel.implied_vol  the Black-Scholes volatility of European prices (X_BrantelImpliedVol)

python3 -m brantel.book prices a CSV book of trades, in-process or on a Dask cluster.
"""

from .pricing import MODEL_FIELDS, SETTINGS_FIELDS, Grid, PriceResult, Surface, price, surface

from .volatility import implied_vol

__all__ = ["price", "surface", "implied_vol", "PriceResult", "Surface", "Grid", "MODEL_FIELDS", "SETTINGS_FIELDS"]
