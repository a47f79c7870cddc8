"""brantel.risk: the formula's sensitivities against differences of QuantLib's
Heston price, the same numbers as the X_BrantelRisk cell, the price's figures
as brantel.price's, and what it refuses."""

import csv
import json
import os
import subprocess
import unittest
from pathlib import Path

import numpy

import brantel
from support import (ADDIN, MODEL, XLHOST, array_constant, cell, heston_price, read_results, run_book, scratch,
                     trade, write_book)

SOURCE = Path(os.environ.get("BRANTEL_SOURCE", Path(__file__).resolve().parents[2]))
DAX_SPOT = 4468.17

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


def dax_columns():
    with open(SOURCE / "data" / "dax-2002" / "vols.csv", newline="") as handle:
        rows = list(csv.DictReader(handle))
    return {c: numpy.array([float(r[c]) for r in rows]) for c in rows[0]}


class QuoteSensitivities(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.q = dax_columns()
        cls.fit = brantel.calibrate(DAX_SPOT, cls.q["maturity"], cls.q["strike"], cls.q["vol"], cls.q["rate"],
                                    cls.q["dividend"])

    def test_the_cell_gives_the_same_numbers_in_the_quotes_rows(self):
        ours = self.fit.quote_sensitivities("Vanilla", 1.0, 1, DAX_SPOT, rate=0.03)
        self.assertEqual(ours.shape, (104,))
        formula = "=X_BrantelQuoteVega(%r,q,,\"Vanilla\",1,%r,1,,,,0.03,0)" % (DAX_SPOT, DAX_SPOT)
        done = subprocess.run([str(XLHOST), "--json", "--name", "q=%s" % (SOURCE / "data/dax-2002/quotes.csv"),
                               str(ADDIN), formula],
                              capture_output=True, text=True, timeout=120)
        rows = [row[0] for row in json.loads(done.stdout.splitlines()[-1])["values"]]
        # The header's row is empty, each quote's in its row.
        self.assertEqual(rows[0], "")
        self.assertEqual(rows[1:], ours.tolist())

    def test_the_sum_is_a_parallel_shift_refitted(self):
        # +-1e-3: the fit's own stop (a gain below 1e-12 of the cost) is then far below the bump's effect.
        bump = 1e-3
        ours = self.fit.quote_sensitivities("Vanilla", 0.5, 0, 0.9 * DAX_SPOT, rate=0.03)
        refitted = []
        for shift in (bump, -bump):
            fit = brantel.calibrate(DAX_SPOT, self.q["maturity"], self.q["strike"], self.q["vol"] + shift,
                                    self.q["rate"], self.q["dividend"], start=self.fit.numbers())
            refitted.append(brantel.price("Vanilla", fit.model(0.5)[:1] + [0.03, 0.0, 0.5] + fit.numbers(), 0,
                                          0.9 * DAX_SPOT).price)
        parallel = (refitted[0] - refitted[1]) / (2 * bump)
        self.assertAlmostEqual(float(numpy.sum(ours)), parallel, delta=2e-3 * abs(parallel))


class Book(unittest.TestCase):
    def test_the_risk_option_adds_brantel_risks_columns_and_a_bad_row_keeps_its_text(self):
        rows = [trade("call"), trade("put on a grid", "Barrier", call_put=0, lower=80, accuracy="12;36;24"),
                trade("a knock-in", "KnockIn", call_put=0, lower=80), trade("no strike", strike="abc")]
        with scratch() as folder:
            book, out = folder / "book.csv", folder / "out.csv"
            write_book(book, rows)
            done = run_book(book, "-o", out, "--risk", "--threads", 2, "--quiet")
            self.assertEqual(done.returncode, 0, done.stderr)
            results = read_results(out)
        self.assertEqual(list(results[0]), ["id", "price", "delta", "gamma", "vega", "theta", "error"] +
                         list(brantel.risk.BOOK_COLUMNS) + ["error_text"])
        expected = [brantel.risk("Vanilla", MODEL, 1, 100), brantel.risk("Barrier", MODEL, 0, 100, 80,
                                                                          accuracy=(12, 36, 24)),
                    brantel.risk("KnockIn", MODEL, 0, 100, 80)]
        for row, r in zip(results, expected):
            self.assertEqual(row["error_text"], "", row["id"])
            for name in ("price", "delta") + brantel.risk.BOOK_COLUMNS:
                self.assertEqual(float(row[name]), getattr(r, name), msg="%s %s" % (row["id"], name))
        self.assertIn("strike", results[3]["error_text"])
        self.assertEqual(results[3]["d_kappa"], "")


class Refusals(unittest.TestCase):
    def test_what_has_no_sensitivities_says_what_to_do(self):
        cases = [
            (("Vanilla", MODEL, 1, 100), dict(pieces=[(0.5, 2, 0.04, 0.3, -0.7)]), "leave the pieces out"),
            (("American", MODEL, 0, 100), dict(curves=dict(times=[0.5, 1], rates=[0.04, 0.05])),
             "the scheme's sensitivities take a flat market"),
            (("American", [100, 0.05, 0, 1, 2, 0.04, 0, -0.7, 0.04], 0, 100), {}, "volatility of variance above 0"),
        ]
        for arguments, options, text in cases:
            with self.assertRaises(ValueError, msg=arguments[0]) as raised:
                brantel.risk(*arguments, **options)
            self.assertIn(text, str(raised.exception))

    def test_a_knock_in_and_a_touch_are_their_legs(self):
        # Under "auto" the knock-in's vanilla is the formula's: knock-in plus knock-out is the vanilla.
        knock_in = brantel.risk("KnockIn", MODEL, 0, 100, 80)
        knock_out = brantel.risk("Barrier", MODEL, 0, 100, 80)
        vanilla = brantel.risk("Vanilla", MODEL, 0, 100)
        for name in ("rho", "phi", "vanna", "volga", "d_kappa", "d_theta", "d_sigma", "d_rho", "d_v0"):
            self.assertAlmostEqual(getattr(knock_in, name) + getattr(knock_out, name), getattr(vanilla, name),
                                   delta=1e-12 * (1 + abs(getattr(vanilla, name))), msg=name)
        # Touched already: the touch is e^(-rT), which moves with the rate alone.
        touch = brantel.risk("Touch", MODEL, 0, 100, 100)
        self.assertAlmostEqual(touch.rho, -MODEL[3] * touch.price, delta=1e-15)
        self.assertEqual(touch[6:14], (0.0,) * 8)

    def test_a_touched_barrier_moves_with_nothing(self):
        r = brantel.risk("Barrier", MODEL, 0, 100, 100, rebate=3)
        self.assertEqual(r.price, 3)
        self.assertEqual(r[1:14], (0.0,) * 13)


if __name__ == "__main__":
    unittest.main()
