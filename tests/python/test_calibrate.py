"""brantel.calibrate: QuantLib's optimum on the DAX surface, the add-in's
X_BrantelCalibrate cell, its arguments, the result's model and smile, the
quotes it refuses and what it says of a fit the quotes do not pin down, and
python3 -m brantel.calibrate with its JSON, picture and warnings."""

import json
import os
import subprocess
import sys
import unittest
import warnings

import numpy

import brantel
from support import ADDIN, BUILD, DAX, SOURCE, XLHOST, dax_columns, heston_price, scratch

# QuantLib's accurate optimum from its test's start: sum of (100 x error)^2 = 177.23333.
OPTIMUM = {"kappa": 15.66277, "theta": 0.07459126, "sigma": 3.361928, "rho": -0.5114913, "v0": 0.1956615}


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
        # Rows 11 and 12: no number the quotes leave free, no bound held.
        mine = self.fit.numbers() + [self.fit.rmse, self.fit.max_error, self.fit.quotes, self.fit.iterations,
                                     self.fit.feller, 0, 0]
        self.assertEqual(values, mine)
        self.assertEqual((self.fit.undetermined, self.fit.bounds), ((), ()))
        self.assertEqual(self.fit.note(), "")

    def test_the_smile_reproduces_the_residuals(self):
        rows = self.q["maturity"] == self.q["maturity"][0]
        smile = self.fit.smile(self.q["maturity"][0], self.q["strike"][rows], self.q["rate"][rows][0], 0.0)
        numpy.testing.assert_allclose(smile - self.q["vol"][rows], self.fit.residuals[rows], atol=1e-12)
        # The picture's line: a vol at each of its strikes, at every maturity.
        for maturity in set(self.q["maturity"]):
            strikes = self.q["strike"][self.q["maturity"] == maturity]
            line = self.fit.smile(maturity, numpy.linspace(strikes.min(), strikes.max(), 121))
            self.assertTrue(numpy.all(numpy.isfinite(line)), maturity)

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
        with self.assertRaisesRegex(ValueError, r"rows needs one number per quote \(5\), got 2"):
            brantel.calibrate(100, [1] * 5, strikes, [0.3] * 5, rows=[1, 2])
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", RuntimeWarning)  # one maturity: the quotes leave numbers free
            one = brantel.calibrate(100, [1] * 5, strikes, [0.3, 0.27, 0.25, 0.24, 0.24], rates=0.02)
            each = brantel.calibrate(100, [1] * 5, strikes, [0.3, 0.27, 0.25, 0.24, 0.24], rates=[0.02] * 5)
            self.assertEqual(one.numbers(), each.numbers())
            start = dict(zip(("kappa", "theta", "sigma", "rho", "v0"), one.numbers()))
            again = brantel.calibrate(100, [1] * 5, strikes, [0.3, 0.27, 0.25, 0.24, 0.24], rates=0.02,
                                      start=start)
        self.assertLess(again.rmse, one.rmse * (1 + 1e-9))


class Trust(unittest.TestCase):
    """Vols typed as percentages, vols no price has, and quotes that leave the
    model's numbers free."""

    def test_vols_that_are_no_black_vol_are_refused_by_row(self):
        strikes = [80, 90, 100, 110, 120]
        cases = [
            ([1] * 5, [30, 27, 25, 24, 24], None,
             "quotes: row 1: the vol 30 is above 5 (500 %) and reads as a percentage: give vols as fractions, 0.3 "
             "for 30 %"),
            ([1] * 5, [0.3, 0.27, 25, 0.24, 0.24], [7, 8, 9, 10, 11],
             "quotes: row 9: the vol 25 is above 5"),
            ([1, 1, 1, 1, 10], [0.3, 0.27, 0.25, 0.24, 4], None,
             "quotes: row 5: the vol 4 at strike 120 and maturity 10 is no Black vol of a price: its "
             "out-of-the-money price is within 2.78e-10 of its bound"),
        ]
        for maturities, vols, rows, text in cases:
            with self.assertRaises(ValueError) as refusal:
                brantel.calibrate(100, maturities, strikes, vols, rows=rows)
            self.assertIn(text, str(refusal.exception))

    def test_one_maturity_says_what_it_leaves_free(self):
        q = dax_columns()
        rows = q["maturity"] == sorted(set(q["maturity"]))[3]
        with self.assertWarnsRegex(RuntimeWarning, "the quotes do not determine kappa, theta") as said:
            fit = brantel.calibrate(4468.17, q["maturity"][rows], q["strike"][rows], q["vol"][rows],
                                    q["rate"][rows], q["dividend"][rows])
        self.assertEqual(said.filename, __file__)
        self.assertIn("kappa", fit.undetermined)
        self.assertIn("theta", fit.undetermined)
        self.assertLess(fit.kappa, 20 * (1 + 1e-12))  # 124.6 before the bounds
        self.assertLess(fit.sigma, 4 * (1 + 1e-12))
        self.assertLess(fit.uncompensated["kappa"], 1e-3)

    def test_a_flat_surface_is_no_perfect_fit_and_names_its_bounds(self):
        q = dax_columns()
        flat = numpy.full(q["vol"].shape, 5.0)
        with self.assertWarnsRegex(RuntimeWarning, r"held at 2 kappa theta / sigma\^2 <= 100, theta <= 25"):
            fit = brantel.calibrate(4468.17, q["maturity"], q["strike"], flat, q["rate"], q["dividend"])
        self.assertEqual(fit.bounds, ("2 kappa theta / sigma^2 <= 100", "theta <= 25"))
        self.assertAlmostEqual(fit.feller, 100, delta=1e-6)
        self.assertLess(fit.kappa, 20)  # 1.07e13 before the bounds
        self.assertGreater(fit.rmse, 0)
        self.assertAlmostEqual(fit.rmse, float(numpy.sqrt(numpy.mean(fit.residuals ** 2))), delta=1e-15)
        # Every residual a vol the model has: its smile less the quote.
        for maturity in set(q["maturity"]):
            rows = q["maturity"] == maturity
            smile = fit.smile(maturity, q["strike"][rows], q["rate"][rows][0], 0.0)
            numpy.testing.assert_allclose(smile - 5.0, fit.residuals[rows], atol=1e-10)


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
            # Vols as percentages: refused, the row being the file's line.
            (d / "percent.csv").write_text("maturity,strike,vol\n1,80,30\n1,90,27\n1,100,25\n1,110,24\n1,120,24\n")
            done = subprocess.run([sys.executable, "-m", "brantel.calibrate", str(d / "percent.csv"), "--spot", "100",
                                   "--plot", str(d / "percent.png")], capture_output=True, text=True, env=env,
                                  timeout=60)
            self.assertEqual(done.returncode, 1)
            self.assertIn("quotes: row 2: the vol 30 is above 5 (500 %) and reads as a percentage", done.stderr)
            self.assertFalse((d / "percent.png").exists())
            # One maturity: the figures, then what the quotes leave free.
            (d / "one.csv").write_text("maturity,strike,vol\n1,80,0.3\n1,90,0.27\n1,100,0.25\n1,110,0.24\n"
                                       "1,120,0.24\n")
            done = subprocess.run([sys.executable, "-m", "brantel.calibrate", str(d / "one.csv"), "--spot", "100",
                                   "-o", str(d / "one.json")], capture_output=True, text=True, env=env, timeout=60)
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertEqual(done.stderr, "")
            self.assertRegex(done.stdout.splitlines()[-1], r"^warning: the quotes do not determine kappa, theta")
            self.assertIn("kappa", json.loads((d / "one.json").read_text())["undetermined"])


# QuantLib's engines for the piecewise and Bates models, the fitted model's vol at a DAX quote by them.
def quantlib_vol(fit, maturity, strike, rate, spot=4468.17):
    import QuantLib as ql
    today = ql.Date(5, 7, 2002)
    ql.Settings.instance().evaluationDate = today
    counter = ql.Actual365Fixed()

    def flat(r):
        return ql.YieldTermStructureHandle(ql.FlatForward(today, r, counter))

    s0 = ql.QuoteHandle(ql.SimpleQuote(spot))
    if fit.jumps is not None:
        process = ql.BatesProcess(flat(rate), flat(0.0), s0, fit.v0, fit.kappa, fit.theta, fit.sigma, fit.rho,
                                  *fit.jumps)
        engine = ql.BatesEngine(ql.BatesModel(process), 1e-13, 1000000)
    else:
        breaks = [p[0] for p in fit.pieces[:-1]]

        def piecewise(k, constraint):
            parameter = ql.PiecewiseConstantParameter(breaks, constraint)
            for i, p in enumerate(fit.pieces):
                parameter.setParam(i, p[k])
            return parameter

        model = ql.PiecewiseTimeDependentHestonModel(
            flat(rate), flat(0.0), s0, fit.v0, piecewise(2, ql.PositiveConstraint()),
            piecewise(1, ql.PositiveConstraint()), piecewise(3, ql.PositiveConstraint()),
            piecewise(4, ql.BoundaryConstraint(-1, 1)), ql.TimeGrid(breaks + [max(maturity, breaks[-1] + 1)]))
        engine = ql.AnalyticPTDHestonEngine(model, 1e-13, 1000000)
    forward = spot * numpy.exp(rate * maturity)
    kind = ql.Option.Call if strike >= forward else ql.Option.Put
    option = ql.VanillaOption(ql.PlainVanillaPayoff(kind, strike), ql.EuropeanExercise(today + round(maturity * 365)))
    option.setPricingEngine(engine)
    undiscounted = option.NPV() * numpy.exp(rate * maturity)
    return ql.blackFormulaImpliedStdDev(kind, strike, forward, undiscounted, 1.0, 0.0, 0.2, 1e-14, 1000) / \
        numpy.sqrt(maturity)


class ShapedFits(unittest.TestCase):
    """The piecewise and Bates fits of the DAX surface from QuantLib's test starts:
    Σ(100 x error)^2 near QuantLib's (74.4 ± 1 with kappa piecewise at 0.25, 36.6
    ± 2.5 for Bates), the add-in's cell the same fit, QuantLib's engines seeing
    the residuals at the fitted model, and the fit passed on to brantel.price."""

    STARTS = {"piecewise": dict(kappa=10, theta=0.1, sigma=0.5, rho=-0.5, v0=0.1),
              "bates": dict(kappa=1, theta=0.0433, sigma=1e-4, rho=0, v0=0.0433, jump_intensity=1.1098,
                            jump_mean=-0.1285, jump_vol=0.1702)}

    @classmethod
    def setUpClass(cls):
        cls.q = dax_columns()
        cls.fits = {}
        for name, start in cls.STARTS.items():
            breaks = [0.25] if name == "piecewise" else None
            cls.fits[name] = brantel.calibrate(4468.17, cls.q["maturity"], cls.q["strike"], cls.q["vol"],
                                               cls.q["rate"], cls.q["dividend"], start=start, model=name,
                                               breaks=breaks)

    def test_sums_near_quantlibs_and_its_engines_see_the_residuals(self):
        for name, (expected, tolerance) in {"piecewise": (74.4, 1.0), "bates": (36.6, 2.5)}.items():
            fit = self.fits[name]
            self.assertEqual(fit.model_name, name)
            self.assertAlmostEqual(float(numpy.sum((100 * fit.residuals) ** 2)), expected, delta=tolerance, msg=name)
            for i in range(0, 104, 9):
                vol = quantlib_vol(fit, self.q["maturity"][i], self.q["strike"][i], self.q["rate"][i])
                self.assertAlmostEqual(vol - self.q["vol"][i], fit.residuals[i], delta=1e-8, msg="%s quote %d" % (name, i))
        self.assertEqual(len(self.fits["piecewise"].pieces), 2)
        self.assertEqual(self.fits["piecewise"].pieces[0][0], 0.25)
        self.assertIsNone(self.fits["piecewise"].jumps)
        self.assertIsNone(self.fits["bates"].pieces)
        self.assertEqual(len(self.fits["bates"].jumps), 3)

    def test_the_cell_gives_the_same_fit(self):
        arguments = {"piecewise": ',{10;0.1;0.5;-0.5;0.1},"Piecewise",0.25',
                     "bates": ',{1;0.0433;0.0001;0;0.0433;1.1098;-0.1285;0.1702},"Bates"'}
        for name, tail in arguments.items():
            done = subprocess.run([str(XLHOST), "--json", "--name", "q=%s" % (SOURCE / "data/dax-2002/quotes.csv"),
                                   str(ADDIN), "=X_BrantelCalibrate(4468.17,q%s)" % tail],
                                  capture_output=True, text=True, timeout=120)
            values = json.loads(done.stdout.splitlines()[-1])["values"]
            fit = self.fits[name]
            self.assertEqual([row[0] for row in values[:10]], fit.numbers() + [fit.rmse, fit.max_error, fit.quotes,
                                                                               fit.iterations, fit.feller], name)
            if name == "bates":
                self.assertEqual([row[0] for row in values[12:15]], list(fit.jumps))
            else:
                self.assertEqual([tuple(row) for row in values[15:]], fit.pieces)

    def test_the_fit_prices_through_brantel_price(self):
        # The fitted model's out-of-the-money prices give back its residuals.
        for name, fit in self.fits.items():
            for i in (0, 50, 103):
                t, k, r = self.q["maturity"][i], self.q["strike"][i], self.q["rate"][i]
                call = k >= 4468.17 * numpy.exp(r * t)
                price = brantel.price("Vanilla", fit.model(t), int(call), k, method="analytic", pieces=fit.pieces)
                vol = brantel.implied_vol(price.price, 4468.17, r, 0.0, t, int(call), k)
                self.assertAlmostEqual(vol - self.q["vol"][i], fit.residuals[i], delta=1e-9, msg="%s quote %d" % (name, i))
                self.assertAlmostEqual(float(fit.smile(t, [k], r, 0.0)[0]) - self.q["vol"][i], fit.residuals[i],
                                       delta=1e-9, msg="%s smile %d" % (name, i))

    def test_bad_models_and_starts_are_refused(self):
        q = self.q
        cases = [(dict(model="cubic"), 'model must be "heston", "piecewise" or "bates"'),
                 (dict(model="piecewise"), 'breaks: model="piecewise" needs its break times'),
                 (dict(model="bates", breaks=[0.5]), 'breaks are for model="piecewise" only'),
                 (dict(model="piecewise", breaks=[0.5], piecewise=("kappa", "vega")), "'vega' is not one of kappa"),
                 (dict(model="piecewise", breaks=[0.5, 0.25]), "break time 2 is 0.25; break times must increase"),
                 (dict(model="bates", start=[1, 0.1, 0.5, -0.5, 0.1]), "start needs 8 numbers (kappa, theta, sigma"),
                 (dict(model="bates", start=dict(kappa=1, theta=0.1, sigma=0.5, rho=-0.5, v0=0.1)),
                  "start lacks jump_intensity, jump_mean, jump_vol"),
                 (dict(model="piecewise", breaks=[0.5], start=dict(kappa=1, theta=0.1, sigma=0.5, rho=-0.5, v0=0.1,
                                                                   jump_vol=0.1)),
                  "start: jump_vol is not one of kappa, theta, sigma, rho, v0")]
        for options, text in cases:
            with self.assertRaises(ValueError, msg=str(options)) as caught:
                brantel.calibrate(4468.17, q["maturity"], q["strike"], q["vol"], q["rate"], q["dividend"], **options)
            self.assertIn(text, str(caught.exception))

    def test_the_picture_names_the_model(self):
        from brantel.fitplot import model_numbers, model_title
        self.assertEqual(model_title(self.fits["bates"]), "Bates (Heston with jumps)")
        self.assertEqual(model_title(self.fits["piecewise"]), "Piecewise Heston (breaks at 0.25)")
        kappas = [p[1] for p in self.fits["piecewise"].pieces]
        self.assertIn("kappa %.4g | %.4g," % tuple(kappas), model_numbers(self.fits["piecewise"]))
        with scratch() as d:
            env = dict(os.environ, PYTHONPATH=str(BUILD / "python"))
            done = subprocess.run([sys.executable, "-m", "brantel.calibrate", str(SOURCE / "data/dax-2002/quotes.csv"),
                                   "--spot", "4468.17", "--model", "piecewise", "--breaks", "0.25", "-o",
                                   str(d / "fit.json"), "--plot", str(d / "fit.png")],
                                  capture_output=True, text=True, env=env, timeout=120)
            self.assertEqual(done.returncode, 0, done.stderr)
            figures = json.loads((d / "fit.json").read_text())
            self.assertEqual(figures["model"], "piecewise")
            self.assertEqual(len(figures["pieces"]), 2)
            self.assertAlmostEqual(104 * 1e4 * figures["rmse"] ** 2, 74.4, delta=1.0)
            self.assertTrue((d / "fit.png").stat().st_size > 0)


if __name__ == "__main__":
    unittest.main()
