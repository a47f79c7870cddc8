"""brantel.price with Bates's jumps and piecewise kappa, theta, sigma, rho: against QuantLib's Bates engine
and its piecewise time-dependent Heston engine (both in QuantLib's Python bindings), each way of giving the
jumps, and the texts for what cannot be priced or read."""

import csv
import math
import unittest

import QuantLib as ql

import brantel
from support import BOOK_COLUMNS, heston_price, read_results, run_book, scratch, trade

MODEL = dict(spot=100, rate=0.05, dividend=0.0, maturity=1.0, kappa=2.0, theta=0.04, sigma=0.3, rho=-0.7, v0=0.04)
TODAY = ql.Date(2, ql.January, 2025)


def flat(rate):
    return ql.YieldTermStructureHandle(ql.FlatForward(TODAY, rate, ql.Actual365Fixed()))


def ql_bates(m, jumps, strike, put):
    ql.Settings.instance().evaluationDate = TODAY
    process = ql.BatesProcess(flat(m["rate"]), flat(m["dividend"]), ql.QuoteHandle(ql.SimpleQuote(m["spot"])),
                              m["v0"], m["kappa"], m["theta"], m["sigma"], m["rho"], *jumps)
    option = ql.VanillaOption(ql.PlainVanillaPayoff(ql.Option.Put if put else ql.Option.Call, strike),
                              ql.EuropeanExercise(TODAY + int(round(m["maturity"] * 365))))
    option.setPricingEngine(ql.BatesEngine(ql.BatesModel(process), 1e-13, 1000000))
    return option.NPV()


def ql_piecewise(spot, rate, days, v0, breaks, kappa, theta, sigma, rho, strike, put):
    ql.Settings.instance().evaluationDate = TODAY
    grid = ql.TimeGrid(list(breaks) + [max(days / 365.0, breaks[-1] + 1.0)])

    def parameter(values, constraint):
        p = ql.PiecewiseConstantParameter(list(breaks), constraint)
        for i, v in enumerate(values):
            p.setParam(i, v)
        return p

    model = ql.PiecewiseTimeDependentHestonModel(
        flat(rate), flat(0.0), ql.QuoteHandle(ql.SimpleQuote(spot)), v0,
        parameter(theta, ql.PositiveConstraint()), parameter(kappa, ql.PositiveConstraint()),
        parameter(sigma, ql.PositiveConstraint()), parameter(rho, ql.BoundaryConstraint(-1.0, 1.0)), grid)
    option = ql.VanillaOption(ql.PlainVanillaPayoff(ql.Option.Put if put else ql.Option.Call, strike),
                              ql.EuropeanExercise(TODAY + days))
    option.setPricingEngine(ql.AnalyticPTDHestonEngine(model, 1e-13, 1000000))
    return option.NPV()


class Jumps(unittest.TestCase):
    def test_each_way_of_giving_them_prices_as_quantlibs_bates_engine(self):
        jumps = (0.5, -0.1, 0.15)
        for strike, put in ((80, True), (100, False), (120, False)):
            reference = ql_bates(MODEL, jumps, strike, put)
            keyed = dict(MODEL, jump_intensity=jumps[0], jump_mean=jumps[1], jump_vol=jumps[2])
            sequence = [MODEL[k] for k in brantel.pricing.MODEL_FIELDS] + list(jumps)
            for result in (brantel.price("Vanilla", MODEL, 0 if put else 1, strike, jumps=jumps),
                           brantel.price("Vanilla", keyed, 0 if put else 1, strike),
                           brantel.price("Vanilla", sequence, 0 if put else 1, strike)):
                self.assertAlmostEqual(result.price, reference, delta=1e-9)

    def test_what_cannot_be_priced_or_read(self):
        cases = [
            (dict(product="Vanilla", jumps=(0.5, -0.1)), "jumps: three numbers"),
            (dict(product="Vanilla", jumps=(-1, 0, 0.1)), "jump intensity (row 10) must be between 0 and 1000"),
            (dict(product="Vanilla", jumps=(1, "x", 0.1)), "jumps: jump_mean is not a number"),
        ]
        flat_variance = dict(MODEL, sigma=0.0)
        with self.assertRaises(ValueError) as caught:
            brantel.price("American", flat_variance, 0, 100, jumps=(0.5, -0.1, 0.15))
        self.assertIn("jumps on the scheme need a volatility of variance above 0", str(caught.exception))
        for kwargs, text in cases:
            product = kwargs.pop("product")
            with self.assertRaises(ValueError) as caught:
                brantel.price(product, MODEL, 0, 100, **kwargs)
            self.assertIn(text, str(caught.exception))
        with self.assertRaises(ValueError) as caught:
            brantel.price("Vanilla", dict(MODEL, jump_intensity=0.5, jump_mean=0, jump_vol=0.1), 1, 100,
                          jumps=(0.5, 0, 0.1))
        self.assertIn("give them once", str(caught.exception))


class Pieces(unittest.TestCase):
    BREAKS = [0.25, 1.0]
    KAPPA, THETA, SIGMA, RHO = [2.0, 0.8, 1.5], [0.04, 0.09, 0.06], [0.3, 0.7, 0.5], [-0.7, -0.4, -0.6]

    def rows(self):
        ends = self.BREAKS + [10.0]
        return [(e, k, t, s, r) for e, k, t, s, r in zip(ends, self.KAPPA, self.THETA, self.SIGMA, self.RHO)]

    def test_the_formula_is_quantlibs_piecewise_engine(self):
        for days in (60, 365, 730):
            model = dict(MODEL, maturity=days / 365.0, v0=0.05)
            for strike, put in ((85, True), (100, False), (115, False)):
                reference = ql_piecewise(100, 0.05, days, 0.05, self.BREAKS, self.KAPPA, self.THETA, self.SIGMA,
                                         self.RHO, strike, put)
                ours = brantel.price("Vanilla", model, 0 if put else 1, strike, pieces=self.rows())
                self.assertAlmostEqual(ours.price, reference, delta=1e-9)

    def test_the_scheme_prices_an_american_above_its_european(self):
        model = dict(MODEL, v0=0.05)
        european = brantel.price("Vanilla", model, 0, 100, pieces=self.rows())
        american = brantel.price("American", model, 0, 100, pieces=self.rows())
        self.assertGreater(american.price, european.price + american.error)
        self.assertLessEqual(american.error, 1e-3)

    def test_bad_pieces(self):
        for pieces, text in (([(1, 2, 0.04, 0.3)], "row 1 must be (end time"),
                             ([], "pieces: a sequence of rows"),
                             ([(1, 0, 0.04, 0.3, -0.7)], "kappa (row 1) must be above 0")):
            with self.assertRaises(ValueError) as caught:
                brantel.price("Vanilla", MODEL, 1, 100, pieces=pieces)
            self.assertIn(text, str(caught.exception))


class BookColumns(unittest.TestCase):
    JUMPS = (0.5, -0.1, 0.15)
    PIECES = "0.25:2:0.04:0.3:-0.7; 1:0.8:0.09:0.7:-0.4; 10:1.5:0.06:0.5:-0.6"

    def test_the_jump_and_pieces_columns_price_as_quantlib_and_a_bad_cell_is_its_rows_error_text(self):
        model = [MODEL[k] for k in brantel.pricing.MODEL_FIELDS]
        jumps = dict(zip(("jump_intensity", "jump_mean", "jump_vol"), map(str, self.JUMPS)))
        piecewise = list(model)
        piecewise[8] = 0.05
        good = [
            (dict(trade("bates-call", model=model), **jumps), dict(jumps=self.JUMPS),
             ql_bates(MODEL, self.JUMPS, 100, False)),
            (dict(trade("bates-put", model=model, call_put=0, strike=80), **jumps), dict(jumps=self.JUMPS),
             ql_bates(MODEL, self.JUMPS, 80, True)),
            (dict(trade("pieces", model=piecewise, strike=115), pieces=self.PIECES), dict(pieces=Pieces().rows()),
             ql_piecewise(100, 0.05, 365, 0.05, Pieces.BREAKS, Pieces.KAPPA, Pieces.THETA, Pieces.SIGMA, Pieces.RHO,
                          115, False)),
            # All three jump cells empty: no jumps, the Heston price.
            (trade("no-jumps", model=model), {}, heston_price(model, 1, 100)),
        ]
        bad = [
            (dict(trade("one-empty", model=model), jump_intensity="0.5", jump_vol="0.1"),
             "Err: model: jump mean (row 11) is blank"),
            (dict(trade("text-vol", model=model), jump_intensity="0.5", jump_mean="0", jump_vol="x"),
             'Err: model: jump volatility (row 12) is a text that is not a number ("x")'),
            (dict(trade("american", "American", model=[*model[:6], 0, *model[7:]], call_put=0), **jumps),
             "jumps on the scheme need a volatility of variance above 0"),
            (dict(trade("four-fields", model=model), pieces="1:2:0.04:0.3"),
             'Err: pieces: item 1 ("1:2:0.04:0.3") is not end:kappa:theta:sigma:rho'),
            (dict(trade("text-piece", model=model), pieces="1:2:0.04:0.3:-0.7;2:1:y:0.3:-0.7"),
             'Err: pieces: theta (item 2) is a text that is not a number ("y")'),
            (dict(trade("zero-kappa", model=model), pieces="1:0:0.04:0.3:-0.7"), "kappa (row 1) must be above 0"),
        ]
        rows = [r for r, _, _ in good] + [r for r, _ in bad]
        with scratch() as d:
            with open(d / "book.csv", "w", newline="") as f:
                writer = csv.DictWriter(f, fieldnames=BOOK_COLUMNS + ["jump_intensity", "jump_mean", "jump_vol",
                                                                       "pieces"], restval="", lineterminator="\n")
                writer.writeheader()
                writer.writerows(rows)
            done = run_book(d / "book.csv", "-o", d / "out.csv", "--quiet")
            self.assertEqual(done.returncode, 0, done.stderr)
            out = {r["id"]: r for r in read_results(d / "out.csv")}
        self.assertEqual(list(out), [r["id"] for r in rows])
        for row, keywords, reference in good:
            with self.subTest(id=row["id"]):
                self.assertEqual(out[row["id"]]["error_text"], "")
                expected = brantel.price("Vanilla", [float(row[f]) for f in brantel.MODEL_FIELDS],
                                         int(row["call_put"]), float(row["strike"]), **keywords)
                self.assertEqual(float(out[row["id"]]["price"]), expected.price)
                self.assertAlmostEqual(float(out[row["id"]]["price"]), reference, delta=1e-9)
        for row, text in bad:
            with self.subTest(id=row["id"]):
                self.assertIn(text, out[row["id"]]["error_text"])
                self.assertEqual(out[row["id"]]["price"], "")


if __name__ == "__main__":
    unittest.main()
