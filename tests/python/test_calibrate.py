"""brantel.calibrate: QuantLib's optimum on the DAX surface, the add-in's
X_BrantelCalibrate cell, its arguments, the result's model and smile, and
python3 -m brantel.calibrate with its JSON and picture."""

import csv
import json
import os
import subprocess
import sys
import unittest
from pathlib import Path

import numpy

import brantel
from support import ADDIN, BUILD, XLHOST, heston_price, scratch

SOURCE = Path(os.environ.get("BRANTEL_SOURCE", Path(__file__).resolve().parents[2]))
DAX = SOURCE / "data" / "dax-2002" / "vols.csv"
# QuantLib's accurate optimum from its test's start: sum of (100 x error)^2 = 177.23333.
OPTIMUM = {"kappa": 15.66277, "theta": 0.07459126, "sigma": 3.361928, "rho": -0.5114913, "v0": 0.1956615}


def dax_columns():
    with open(DAX, newline="") as handle:
        rows = list(csv.DictReader(handle))
    return {c: numpy.array([float(r[c]) for r in rows]) for c in rows[0]}


class DaxFit(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.q = dax_columns()
        cls.fit = brantel.calibrate(4468.17, cls.q["maturity"], cls.q["strike"], cls.q["vol"], cls.q["rate"],
                                    cls.q["dividend"], start=[1, 0.1, 0.5, -0.5, 0.1])

    def test_quantlibs_optimum(self):
        for name, value in OPTIMUM.items():
            self.assertAlmostEqual(getattr(self.fit, name), value, delta=2e-5 * abs(value), msg=name)
        self.assertAlmostEqual(float(numpy.sum((100 * self.fit.residuals) ** 2)), 177.23333, delta=1e-3)
        self.assertEqual(self.fit.quotes, 104)
        self.assertAlmostEqual(self.fit.rmse, float(numpy.sqrt(numpy.mean(self.fit.residuals ** 2))), delta=1e-15)
        self.assertAlmostEqual(self.fit.max_error, float(numpy.max(numpy.abs(self.fit.residuals))), delta=1e-15)

    def test_the_cell_gives_the_same_fit(self):
        done = subprocess.run([str(XLHOST), "--json", "--name", "q=%s" % (SOURCE / "data/dax-2002/quotes.csv"),
                               str(ADDIN), "=X_BrantelCalibrate(4468.17,q,{1;0.1;0.5;-0.5;0.1})"],
                              capture_output=True, text=True, timeout=120)
        values = [row[0] for row in json.loads(done.stdout.splitlines()[-1])["values"]]
        mine = self.fit.numbers() + [self.fit.rmse, self.fit.max_error, self.fit.quotes, self.fit.iterations,
                                     self.fit.feller]
        self.assertEqual(values, mine)

    def test_the_smile_reproduces_the_residuals(self):
        rows = self.q["maturity"] == self.q["maturity"][0]
        smile = self.fit.smile(self.q["maturity"][0], self.q["strike"][rows], self.q["rate"][rows][0], 0.0)
        numpy.testing.assert_allclose(smile - self.q["vol"][rows], self.fit.residuals[rows], atol=1e-12)

    def test_the_model_prices_at_a_maturity(self):
        model = self.fit.model(0.5)
        self.assertEqual(model[4:], self.fit.numbers())
        self.assertEqual(model[0], 4468.17)
        # Between the quotes of 168 and 259 days, linear in maturity.
        t = self.q["maturity"]
        r = self.q["rate"]
        low, high = t[t < 0.5].max(), t[t > 0.5].min()
        rate = r[t == low][0] + (r[t == high][0] - r[t == low][0]) * (0.5 - low) / (high - low)
        self.assertAlmostEqual(model[1], rate, delta=1e-15)
        model[3] = 182 / 365
        self.assertAlmostEqual(brantel.price("Vanilla", model, 1, 4500, accuracy=1e-2).price,
                               heston_price(model, 1, 4500), delta=2e-2)


class Arguments(unittest.TestCase):
    def test_rates_broadcast_and_lengths_are_checked(self):
        strikes = [80, 90, 100, 110, 120]
        with self.assertRaisesRegex(ValueError, "maturities, strikes and vols need one entry per quote, got 5, 5 and 4"):
            brantel.calibrate(100, [1] * 5, strikes, [0.3, 0.27, 0.25, 0.24])
        with self.assertRaisesRegex(ValueError, r"rates must be one number or one per quote \(5\), got 2"):
            brantel.calibrate(100, [1] * 5, strikes, [0.3] * 5, rates=[0.01, 0.02])
        with self.assertRaisesRegex(ValueError, r"start needs 5 numbers"):
            brantel.calibrate(100, [1] * 5, strikes, [0.3] * 5, start=[1, 2])
        with self.assertRaisesRegex(ValueError, r"quotes: row 3: the vol must be a positive number, got -0.25"):
            brantel.calibrate(100, [1] * 5, strikes, [0.3, 0.27, -0.25, 0.24, 0.24])
        one = brantel.calibrate(100, [1] * 5, strikes, [0.3, 0.27, 0.25, 0.24, 0.24], rates=0.02)
        each = brantel.calibrate(100, [1] * 5, strikes, [0.3, 0.27, 0.25, 0.24, 0.24], rates=[0.02] * 5)
        self.assertEqual(one.numbers(), each.numbers())
        start = dict(zip(("kappa", "theta", "sigma", "rho", "v0"), one.numbers()))
        again = brantel.calibrate(100, [1] * 5, strikes, [0.3, 0.27, 0.25, 0.24, 0.24], rates=0.02, start=start)
        self.assertLess(again.rmse, one.rmse * (1 + 1e-9))


class CommandLine(unittest.TestCase):
    def test_figures_json_and_picture(self):
        with scratch() as d:
            env = dict(os.environ, PYTHONPATH=str(BUILD / "python"))
            done = subprocess.run([sys.executable, "-m", "brantel.calibrate", str(DAX), "-o", str(d / "fit.json"),
                                   "--plot", str(d / "fit.png")], capture_output=True, text=True, env=env,
                                  timeout=300)
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertEqual(done.stderr, "")
            figures = json.loads((d / "fit.json").read_text())
            for name, value in OPTIMUM.items():
                self.assertAlmostEqual(figures[name], value, delta=1e-4 * abs(value), msg=name)
            self.assertIn("quotes     104", done.stdout)
            self.assertEqual((d / "fit.png").read_bytes()[:8], b"\x89PNG\r\n\x1a\n")
            # Without a spot column the spot is an option.
            (d / "nospot.csv").write_text("maturity,strike,vol\n1,80,0.3\n1,90,0.27\n1,100,0.25\n1,110,0.24\n")
            done = subprocess.run([sys.executable, "-m", "brantel.calibrate", str(d / "nospot.csv")],
                                  capture_output=True, text=True, env=env, timeout=60)
            self.assertEqual(done.returncode, 1)
            self.assertIn("line 2: no spot (give --spot)", done.stderr)
            done = subprocess.run([sys.executable, "-m", "brantel.calibrate", str(d / "nospot.csv"), "--spot", "100"],
                                  capture_output=True, text=True, env=env, timeout=60)
            self.assertEqual(done.returncode, 1)
            self.assertIn("quotes: 4 quotes, at least 5 needed", done.stderr)


if __name__ == "__main__":
    unittest.main()
