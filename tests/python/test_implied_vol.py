"""brantel.implied_vol: round trips through QuantLib's Black formula, QuantLib's
own implied volatility where both are defined, the add-in's X_BrantelImpliedVol
cell, numpy broadcasting and the prices that have no volatility."""

import math
import unittest

import mpmath
import numpy
import QuantLib as ql

import brantel
from support import MODEL, cell


def black_price(call, spot, rate, dividend, maturity, strike, vol):
    """Black-Scholes in 40 digits (mpmath), rounded once: exact to the last bit in the wings,
    where a double formula cancels."""
    with mpmath.workdps(40):
        s = mpmath.mpf(vol) * mpmath.sqrt(maturity)
        forward = mpmath.mpf(spot) * mpmath.exp((mpmath.mpf(rate) - dividend) * maturity)
        d1 = mpmath.log(forward / strike) / s + s / 2
        sign = 1 if call else -1
        value = sign * mpmath.exp(-mpmath.mpf(rate) * maturity) * (
            forward * mpmath.ncdf(sign * d1) - strike * mpmath.ncdf(sign * (d1 - s)))
        return float(value)


def vol_formula(price, spot, rate, dividend, maturity, call_put, strike):
    return "=X_BrantelImpliedVol(%r,%r,%r,%r,%r,%r,%r)" % (price, spot, rate, dividend, maturity, call_put, strike)


class RoundTrip(unittest.TestCase):
    def test_the_formula_price_comes_back_to_1e12(self):
        # The European call of the README, priced by the formula, at spot 100, rate 0.05, T 1.
        price = brantel.price("Vanilla", MODEL, 1, 100).price
        self.assertAlmostEqual(price, 10.394218565, delta=1e-9)
        vol = brantel.implied_vol(price, 100, 0.05, 0, 1, 1, 100)
        self.assertIsInstance(vol, float)
        self.assertLess(abs(black_price(True, 100, 0.05, 0, 1, 100, vol) - price), 1e-12 * price)

    def test_strikes_and_volatilities_over_the_range(self):
        spot, rate, dividend = 100.0, 0.03, 0.01
        checked = 0
        for maturity in (1 / 365, 1.0, 10.0):
            forward = spot * math.exp((rate - dividend) * maturity)
            for moneyness in numpy.logspace(-3, 3, 13):
                strike = forward * moneyness
                for total in numpy.logspace(-3, math.log10(5), 9):
                    vol = total / math.sqrt(maturity)
                    for call in (True, False):
                        price = black_price(call, spot, rate, dividend, maturity, strike, vol)
                        lower = max(0.0, (1 if call else -1) * (spot * math.exp(-dividend * maturity) -
                                                                 strike * math.exp(-rate * maturity)))
                        # Only where the price still carries its time value in its digits.
                        if price - lower < 1e-9 * max(price, 1e-300) or price < 1e-250:
                            continue
                        checked += 1
                        got = brantel.implied_vol(price, spot, rate, dividend, maturity, 1 if call else 0, strike)
                        # The time value's share of the price bounds what the price can say of the volatility.
                        share = (price - lower) / price
                        with self.subTest(T=maturity, K=strike, vol=vol, call=call):
                            self.assertLess(abs(got - vol), 1e-12 * vol / share + 1e-15)
        self.assertGreater(checked, 250)

    def test_quantlibs_own_where_both_are_defined(self):
        # QuantLib's at its tightest reaches about 1e-8 relative.
        for strike, vol, call in [(100, 0.2, True), (80, 0.35, False), (130, 0.15, True), (60, 0.5, False)]:
            price = black_price(call, 100, 0.05, 0, 1, strike, vol)
            forward = 100 * math.exp(0.05)
            theirs = ql.blackFormulaImpliedStdDev(ql.Option.Call if call else ql.Option.Put, strike, forward,
                                                  price / math.exp(-0.05), 1.0, 0.0, 0.2, 1e-14, 100)
            ours = brantel.implied_vol(price, 100, 0.05, 0, 1, 1 if call else 0, strike)
            with self.subTest(strike=strike, vol=vol):
                self.assertLess(abs(ours - theirs), 1e-7 * vol)
                self.assertLess(abs(ours - vol), 1e-13 * vol)


class Arrays(unittest.TestCase):
    def test_arrays_broadcast_as_numpy_does(self):
        prices = numpy.array([6.0, 8.0, 12.0])
        maturities = numpy.array([[0.5], [1.0]])
        vols = brantel.implied_vol(prices, 100, 0.05, 0.0, maturities, 1, 100)
        self.assertEqual(vols.shape, (2, 3))
        for i in range(2):
            for j in range(3):
                self.assertEqual(vols[i, j], brantel.implied_vol(float(prices[j]), 100, 0.05, 0.0,
                                                                 float(maturities[i, 0]), 1, 100))
        # A zero-dimensional array gives a zero-dimensional array; a list is an array.
        self.assertEqual(brantel.implied_vol(numpy.array(8.0), 100, 0.05, 0, 1, 1, 100).shape, ())
        self.assertEqual(brantel.implied_vol([6.0, 8.0], 100, 0.05, 0, 1, 1, 100).shape, (2,))
        with self.assertRaises(ValueError) as caught:
            brantel.implied_vol(prices, 100, 0.05, 0, numpy.array([1.0, 2.0]), 1, 100)
        self.assertIn("do not broadcast", str(caught.exception))

    def test_an_element_without_a_volatility(self):
        prices = numpy.array([[8.0, 120.0], [-1.0, 9.0]])
        with self.assertRaises(ValueError) as caught:
            brantel.implied_vol(prices, 100, 0.05, 0, 1, 1, 100)
        self.assertIn("price 120 is at or above the call's upper bound 100 (S e^(-qT))", str(caught.exception))
        self.assertIn("(at index (0, 1))", str(caught.exception))
        vols = brantel.implied_vol(prices, 100, 0.05, 0, 1, 1, 100, errors="nan")
        self.assertTrue(math.isnan(vols[0, 1]) and math.isnan(vols[1, 0]))
        self.assertEqual(vols[0, 0], brantel.implied_vol(8.0, 100, 0.05, 0, 1, 1, 100))
        self.assertEqual(vols[1, 1], brantel.implied_vol(9.0, 100, 0.05, 0, 1, 1, 100))
        self.assertTrue(math.isnan(brantel.implied_vol(120.0, 100, 0.05, 0, 1, 1, 100, errors="nan")))
        with self.assertRaises(ValueError):
            brantel.implied_vol(8.0, 100, 0.05, 0, 1, 1, 100, errors="ignore")


class IsTheWorksheetCell(unittest.TestCase):
    def test_volatilities_and_texts_are_the_cells(self):
        cases = [(10.394218565150158, 100, 0.05, 0, 1, 1, 100), (6.1, 100, 0.03, 0.01, 0.5, 0, 105),
                 (1e-6, 100, 0.05, 0, 0.1, 0, 60), (0.0, 100, 0.05, 0, 1, 1, 150),
                 (3.0, 100, 0.05, 0, 1, 1, 90), (100.0, 100, 0.05, 0, 1, 1, 90), (5.0, 0, 0.05, 0, 1, 1, 100),
                 (5.0, 100, 0.05, 0, -1, 1, 100), (5.0, 100, 0.05, 0, 1, 0, 0)]
        expected = [cell(vol_formula(*c)) for c in cases]
        for case, want in zip(cases, expected):
            with self.subTest(case=case):
                if isinstance(want, str):
                    with self.assertRaises(ValueError) as caught:
                        brantel.implied_vol(*case)
                    self.assertEqual(str(caught.exception), want)
                else:
                    self.assertEqual(brantel.implied_vol(*case), want)
        # Exactly the lower bound: no time value, volatility 0.
        self.assertEqual(expected[3], 0.0)

    def test_arguments_that_are_not_numbers(self):
        with self.assertRaises(ValueError) as caught:
            brantel.implied_vol(8.0, "abc", 0.05, 0, 1, 1, 100)
        self.assertIn("spot is not a number or an array of numbers", str(caught.exception))
        with self.assertRaises(ValueError):
            brantel.implied_vol(8.0, 100, 0.05, 0, 1, float("nan"), 100)
        with self.assertRaises(ValueError) as caught:
            brantel.implied_vol(float("inf"), 100, 0.05, 0, 1, 1, 100)
        self.assertIn("price must be a finite number, got inf", str(caught.exception))


if __name__ == "__main__":
    unittest.main()
