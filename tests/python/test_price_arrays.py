"""brantel.price over arrays: each element bit for bit the call with its own
numbers, whatever the threads, the groups of spot and maturity and the
method; the failures' handling; the prices against QuantLib's analytic engine."""

import math
import unittest

import numpy

import brantel
from support import MODEL, heston_price

FIELDS = brantel.MODEL_FIELDS


def with_model(**changes):
    model = dict(zip(FIELDS, MODEL))
    model.update(changes)
    return model


def one_by_one(product, model, terms, shape, **options):
    """The scalar calls, element by element, as arrays of the broadcast shape (NaN for a failure)."""
    names = ("call_put", "strike", "lower", "upper", "rebate", "spot", "maturity")
    values = [terms.get(n, 0.0) for n in names[:5]] + [model["spot"], model["maturity"]]
    arrays = [numpy.broadcast_to(numpy.asarray(v, dtype=float), shape) for v in values]
    figures = numpy.full(shape + (6,), numpy.nan)
    grids = numpy.zeros(shape + (3,), dtype=int)
    for index in numpy.ndindex(*shape):
        e = {n: float(a[index]) for n, a in zip(names, arrays)}
        m = dict(model, spot=e["spot"], maturity=e["maturity"])
        try:
            r = brantel.price(product, m, e["call_put"], e["strike"], e["lower"], e["upper"], e["rebate"],
                              **options)
        except ValueError:
            continue
        figures[index] = r[:6]
        grids[index] = r.grid if r.grid is not None else (0, 0, 0)
    return figures, grids


def stacked(result):
    return numpy.stack(result[:6], axis=-1), numpy.stack(result.grid, axis=-1)


class BitForBit(unittest.TestCase):
    """Every element equals the scalar call's figures exactly (NaN where that call fails)."""

    CASES = [
        # name, product, model changes, terms, options
        ("a smile of calls and puts", "Vanilla", {}, dict(call_put=[[1], [0]], strike=numpy.linspace(40, 250, 61)),
         dict(accuracy=1e-12)),
        ("maturities by strikes, two spots", "Vanilla",
         dict(maturity=numpy.array([0.1, 0.5, 1.0, 3.0])[:, None, None], spot=numpy.array([[90.0], [110.0]])),
         dict(call_put=1, strike=[70, 95, 100, 105, 140]), {}),
        ("Bates's jumps and pieces", "Vanilla", dict(maturity=[[0.5], [2.0]]), dict(call_put=0, strike=[80, 100, 125]),
         dict(jumps=(0.3, -0.1, 0.15), pieces=[(0.5, 2, 0.04, 0.3, -0.7), (2, 1, 0.06, 0.5, -0.5)])),
        ("a bad strike and a bad maturity among good ones", "Vanilla", dict(maturity=[[1.0], [-1.0], [0.25]]),
         dict(call_put=1, strike=[90, -5, 100, math.nan]), dict(errors="nan")),
        ("an accuracy the formula cannot meet", "Vanilla", {}, dict(call_put=1, strike=[100, 1e6]),
         dict(accuracy=1e-16, errors="nan")),
        ("knock-outs on a fixed grid, one touched", "Barrier", dict(spot=[100, 130]),
         dict(call_put=1, strike=100, lower=80, upper=[[120], [140]], rebate=0.5), dict(accuracy=[10, 30, 20])),
        ("vanillas on the scheme", "Vanilla", {}, dict(call_put=[0, 1], strike=[95, 105]),
         dict(method="pde", accuracy=[10, 30, 20])),
        ("zero-rate curves", "Vanilla", dict(maturity=[[0.5], [1.5]]), dict(call_put=1, strike=[90, 110]),
         dict(curves=dict(times=[0.5, 2], rates=[0.02, 0.03]))),
        ("an American put with a cash dividend, two spots", "American", dict(spot=[90, 100]),
         dict(call_put=0, strike=100), dict(accuracy=[10, 30, 20], dividends=[(0.5, 1.0)])),
    ]

    def test_each_element_is_the_scalar_call(self):
        for name, product, changes, terms, options in self.CASES:
            with self.subTest(name):
                model = with_model(**changes)
                got = brantel.price(product, model, **terms, **options)
                shape = got.price.shape
                self.assertEqual(shape, numpy.broadcast_shapes(*(numpy.shape(v) for v in
                                                                 list(terms.values()) + list(changes.values()))))
                figures, grids = stacked(got)
                expected, expected_grids = one_by_one(product, model, terms, shape,
                                                      **{k: v for k, v in options.items() if k != "errors"})
                self.assertTrue(numpy.array_equal(figures, expected, equal_nan=True), name)
                self.assertTrue(numpy.array_equal(grids, expected_grids), name)

    def test_the_threads_change_nothing(self):
        model = with_model(maturity=numpy.array([0.25, 1.0, 2.0])[:, None])
        strikes = numpy.linspace(60, 160, 101)
        results = [stacked(brantel.price("Vanilla", model, 1, strikes, threads=n))[0] for n in (1, 2, 7)]
        for r in results[1:]:
            self.assertTrue(numpy.array_equal(r, results[0]))


class Failures(unittest.TestCase):
    def test_raise_names_the_first_failing_element_in_order(self):
        # The elements of one maturity are priced together: the failure at index 2
        # (maturity 1) is met before the one at index 1 (maturity 0.5).
        model = with_model(maturity=[1.0, 0.5, 1.0])
        with self.assertRaises(ValueError) as raised:
            brantel.price("Vanilla", model, 1, [100, -1, -2])
        try:
            brantel.price("Vanilla", with_model(maturity=0.5), 1, -1)
        except ValueError as scalar:
            self.assertEqual(str(raised.exception), "%s (at index (1,))" % scalar)

    def test_arguments_that_do_not_broadcast_or_are_no_numbers(self):
        cases = [
            (dict(strike=[90, 100, 110], call_put=[1, 0]), "do not broadcast"),
            (dict(strike=[90, "x"], call_put=1), "strike is not a number or an array of numbers"),
            (dict(strike=[90, 100], call_put=[1, math.nan]), "call_put must be a number"),
        ]
        for terms, text in cases:
            with self.subTest(text):
                with self.assertRaisesRegex(ValueError, text):
                    brantel.price("Vanilla", MODEL, **terms)
        for options, text in [(dict(errors="ignore"), "errors must be"), (dict(threads=0), "threads must be")]:
            with self.assertRaisesRegex(ValueError, text):
                brantel.price("Vanilla", MODEL, 1, [100], **options)

    def test_numbers_give_the_scalar_result(self):
        r = brantel.price("Vanilla", MODEL, 1, 100)
        self.assertIsInstance(r.price, float)
        self.assertIsNone(r.grid)
        nan = brantel.price("Vanilla", MODEL, 1, -1, errors="nan")
        self.assertTrue(all(math.isnan(x) for x in nan[:6]))
        # A one-element list is an array.
        self.assertEqual(brantel.price("Vanilla", MODEL, 1, [100]).price.shape, (1,))


class AgainstQuantLib(unittest.TestCase):
    def test_a_grid_of_maturities_and_strikes(self):
        # Whole days for QuantLib's dates.
        maturities = numpy.array([30, 182, 365, 730]) / 365
        strikes = numpy.array([60, 90, 100, 110, 150])
        model = with_model(maturity=maturities[:, None])
        got = brantel.price("Vanilla", model, [[[1]], [[0]]], strikes, accuracy=1e-12)
        for c, call_put in enumerate((1, 0)):
            for i, t in enumerate(maturities):
                for j, k in enumerate(strikes):
                    m = list(MODEL)
                    m[3] = float(t)
                    reference = heston_price(m, call_put, float(k))
                    self.assertAlmostEqual(got.price[c, i, j], reference, delta=1e-9 * MODEL[0],
                                           msg="call_put %d, T %g, K %g" % (call_put, t, k))


if __name__ == "__main__":
    unittest.main()
