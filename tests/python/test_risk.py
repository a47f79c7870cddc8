"""brantel.risk: the formula's sensitivities against differences of QuantLib's
Heston price, the same numbers as the X_BrantelRisk cell, the price's figures
as brantel.price's, and what it refuses."""

import unittest

import brantel
from support import MODEL, array_constant, cell, heston_price

FIELDS = ("rate", "dividend", "kappa", "theta", "sigma", "rho", "v0")
ROWS = (1, 2, 4, 5, 6, 7, 8)
NAMES = ("rho", "phi", "d_kappa", "d_theta", "d_sigma", "d_rho", "d_v0")


class Formula(unittest.TestCase):
    def test_against_differences_of_quantlibs_price(self):
        cases = [(MODEL, 1, 100), (MODEL, 0, 85), ([100, 0.03, 0.02, 2, 1.5, 0.06, 0.5, -0.5, 0.03], 0, 120)]
        for model, call_put, strike in cases:
            r = brantel.risk("Vanilla", model, call_put, strike)
            self.assertTrue(r.formula)
            for row, name in zip(ROWS, NAMES):
                h = 1e-4 * (model[row] if row in (4, 5, 6, 8) else 1)
                up = [x + h if i == row else x for i, x in enumerate(model)]
                down = [x - h if i == row else x for i, x in enumerate(model)]
                reference = (heston_price(up, call_put, strike) - heston_price(down, call_put, strike)) / (2 * h)
                self.assertAlmostEqual(getattr(r, name), reference, delta=1e-5 * abs(reference) + 1e-6,
                                       msg="%s %s %s" % (name, call_put, strike))

    def test_the_price_and_its_greeks_are_brantel_prices(self):
        for product, call_put, strike, lower in (("Vanilla", 1, 100, 0), ("Barrier", 0, 100, 80)):
            r = brantel.risk(product, MODEL, call_put, strike, lower)
            p = brantel.price(product, MODEL, call_put, strike, lower)
            for name in ("price", "delta", "gamma", "vega", "theta", "error"):
                self.assertEqual(getattr(r, name), getattr(p, name), msg="%s %s" % (product, name))


class Sheet(unittest.TestCase):
    def test_the_cell_gives_the_same_rows_with_their_names(self):
        formula = '=X_BrantelRisk("Barrier",%s,{24;80;60},0,100,80,0,0)' % array_constant(MODEL)
        rows = cell(formula)
        r = brantel.risk("Barrier", MODEL, 0, 100, 80, accuracy=(24, 80, 60))
        self.assertEqual([row[0] for row in rows], list(brantel.RISK_NAMES))
        for (name, value), ours in zip(rows, r[:15]):
            self.assertEqual(value, ours, msg=name)


class Refusals(unittest.TestCase):
    def test_what_has_no_sensitivities_says_what_to_do(self):
        cases = [
            (("KnockIn", MODEL, 0, 100, 80), {}, "take its legs'"),
            (("Touch", MODEL, 0, 100, 80), {}, "a touch is e^(-rT) less the \"DNT\""),
            (("Vanilla", MODEL, 1, 100), dict(pieces=[(0.5, 2, 0.04, 0.3, -0.7)]), "leave the pieces out"),
            (("American", MODEL, 0, 100), dict(curves=dict(times=[0.5, 1], rates=[0.04, 0.05])),
             "the scheme's sensitivities take a flat market"),
            (("American", [100, 0.05, 0, 1, 2, 0.04, 0, -0.7, 0.04], 0, 100), {}, "volatility of variance above 0"),
        ]
        for arguments, options, text in cases:
            with self.assertRaises(ValueError, msg=arguments[0]) as raised:
                brantel.risk(*arguments, **options)
            self.assertIn(text, str(raised.exception))

    def test_a_touched_barrier_moves_with_nothing(self):
        r = brantel.risk("Barrier", MODEL, 0, 100, 100, rebate=3)
        self.assertEqual(r.price, 3)
        self.assertEqual(r[1:14], (0.0,) * 13)


if __name__ == "__main__":
    unittest.main()
