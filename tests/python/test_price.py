"""brantel.price: against QuantLib's semi-analytic Heston price and its finite
differences, against the add-in's X_BrantelPrice cell, and its handling of threads,
the interpreter lock, Ctrl-C and arguments."""

import _thread
import math
import threading
import unittest

import brantel
from support import MODEL, array_constant, cell, heston_price, share_of_pricing_time_with_python


def reference_greeks(model, call_put, strike):
    """Price, delta, gamma, vega (per unit of volatility) and theta (per year) of
    QuantLib's price by central differences."""
    p = lambda m: heston_price(m, call_put, strike)
    spot, v0, maturity = model[0], model[8], model[3]
    bumped = lambda k, value: [value if i == k else x for i, x in enumerate(model)]
    h = 1e-3 * spot
    up, mid, down = p(bumped(0, spot + h)), p(model), p(bumped(0, spot - h))
    vol, dv = v0 ** 0.5, 1e-4
    vega = (p(bumped(8, (vol + dv) ** 2)) - p(bumped(8, (vol - dv) ** 2))) / (2 * dv)
    # One day less to maturity: a whole number of days for QuantLib's dates.
    day = 1 / 365
    theta = (p(bumped(3, maturity - day)) - mid) / day
    return mid, (up - down) / (2 * h), (up - 2 * mid + down) / h ** 2, vega, theta


class DeskProducts(unittest.TestCase):
    """The American and single-barrier products through brantel.price at the
    default accuracy: the published Clarke-Parrott value, QuantLib's analytic
    Heston European below the American, touch plus no-touch."""

    def test_the_clarke_parrott_american_put(self):
        model = [10, 0.1, 0, 0.25, 5, 0.16, 0.9, 0.1, 0.0625]
        r = brantel.price("American", model, 0, 10)
        self.assertAlmostEqual(r.price, 0.520030, delta=1e-4)
        self.assertLessEqual(r.error, 1e-4)
        self.assertLess(r.delta, 0)
        self.assertIsNotNone(r.grid)

    def test_american_above_european_and_the_call_without_dividend(self):
        put = brantel.price("American", MODEL, 0, 100)
        self.assertGreater(put.price, heston_price(MODEL, 0, 100) + 1e-2)
        self.assertAlmostEqual(brantel.price("American", MODEL, 1, 100).price, heston_price(MODEL, 1, 100), delta=1e-3)

    def test_touch_and_no_touch_add_up_to_the_discount_factor(self):
        touch = brantel.price("Touch", MODEL, 1, 100, upper=120)
        no_touch = brantel.price("DNT", MODEL, 1, 100, upper=120)
        self.assertAlmostEqual(touch.price + no_touch.price, math.exp(-MODEL[1] * MODEL[3]), delta=1e-12)
        self.assertGreater(touch.price, 0.1)

    def test_the_formula_has_none_of_them(self):
        for product, lower, upper in [("American", 0, 0), ("Barrier", 0, 120), ("KnockIn", 80, 0), ("Touch", 0, 120)]:
            with self.subTest(product=product):
                with self.assertRaises(ValueError) as raised:
                    brantel.price(product, MODEL, 1, 100, lower, upper, method="analytic")
                self.assertIn('has no formula here', str(raised.exception))


class PriceAgainstQuantLib(unittest.TestCase):
    # (model, call_put, strike)
    CASES = [
        (MODEL, 1, 100),
        (MODEL, 0, 90),
        ([100, 0.02, 0.03, 0.6, 1.5, 0.09, 0.6, -0.3, 0.06], 1, 110),
        ([50, 0.01, 0, 2, 3, 0.02, 0.2, -0.5, 0.03], 0, 55),
    ]

    def test_the_readme_call(self):
        self.assertAlmostEqual(brantel.price("Vanilla", MODEL, 1, 100).price, heston_price(MODEL, 1, 100), delta=1e-3)

    def test_price_and_greeks_of_the_scheme_at_the_default_accuracy(self):
        for model, call_put, strike in self.CASES:
            with self.subTest(model=model, call_put=call_put, strike=strike):
                got = brantel.price("Vanilla", model, call_put, strike, method="pde")
                price, delta, gamma, vega, theta = reference_greeks(model, call_put, strike)
                target = 1e-5 * model[0]  # the default accuracy
                self.assertLess(abs(got.price - price), target)
                # The error estimate is honest: the error lies within a small multiple of it.
                self.assertLess(abs(got.price - price), 3 * got.error)
                self.assertLess(abs(got.delta - delta), 1e-3)
                self.assertLess(abs(got.gamma - gamma), 2e-4)
                self.assertLess(abs(got.vega - vega), 3e-3 * abs(vega))
                self.assertLess(abs(got.theta - theta), 1e-2 * max(1.0, abs(theta)))
                self.assertTrue(all(n > 0 for n in got.grid))

    def test_a_tighter_tolerance_gives_a_closer_price_on_a_finer_grid(self):
        model, call_put, strike = self.CASES[2]
        reference = heston_price(model, call_put, strike)
        loose = brantel.price("Vanilla", model, call_put, strike, accuracy=1e-2, method="pde")
        tight = brantel.price("Vanilla", model, call_put, strike, accuracy=1e-4, method="pde")
        self.assertLess(abs(loose.price - reference), 3e-2)
        self.assertLess(abs(tight.price - reference), 3e-4)
        self.assertGreater(tight.grid.log_spot_intervals * tight.grid.variance_intervals * tight.grid.time_steps,
                           loose.grid.log_spot_intervals * loose.grid.variance_intervals * loose.grid.time_steps)

    def test_a_fixed_grid_is_that_grid(self):
        got = brantel.price("Vanilla", MODEL, 1, 100, accuracy=[20, 60, 50])
        self.assertEqual(tuple(got.grid), (20, 60, 50))
        self.assertLess(abs(got.price - heston_price(MODEL, 1, 100)), 0.05)

    def test_the_formula_by_default_and_its_greeks(self):
        for model, call_put, strike in self.CASES:
            with self.subTest(model=model, call_put=call_put, strike=strike):
                got = brantel.price("Vanilla", model, call_put, strike)
                self.assertIsNone(got.grid)
                self.assertEqual(got, brantel.price("Vanilla", model, call_put, strike, method="analytic"))
                price, delta, gamma, vega, theta = reference_greeks(model, call_put, strike)
                # QuantLib's integration is asked for 1e-12 relative: the figure is as good as the reference.
                self.assertLess(abs(got.price - price), 2e-12 * price + 3 * got.error)
                self.assertLess(got.error, 1e-12 * model[0])
                # Against central differences of QuantLib's price (steps 1e-3 of the spot, 1e-4 of the
                # volatility, a forward day for theta): as close as those differences are.
                self.assertLess(abs(got.delta - delta), 1e-5)
                self.assertLess(abs(got.gamma - gamma), 1e-6)
                self.assertLess(abs(got.vega - vega), 1e-6 * abs(vega))
                self.assertLess(abs(got.theta - theta), 1e-2 * max(1.0, abs(theta)))

    def test_the_method_chooses_the_pricing(self):
        formula = brantel.price("Vanilla", MODEL, 1, 100, method="auto")
        scheme = brantel.price("Vanilla", MODEL, 1, 100, method="pde")
        self.assertIsNone(formula.grid)
        self.assertTrue(all(n > 0 for n in scheme.grid))
        self.assertNotEqual(formula.price, scheme.price)
        # A fixed grid is the scheme's; "analytic" refuses it and a product without a formula.
        self.assertEqual(brantel.price("Vanilla", MODEL, 1, 100, accuracy=[20, 60, 50]),
                         brantel.price("Vanilla", MODEL, 1, 100, accuracy=[20, 60, 50], method="pde"))
        for arguments, text in [
                (dict(product="Vanilla", accuracy=[20, 60, 50], method="analytic"), "takes no fixed grid"),
                (dict(product="DNT", lower=80, upper=125, method="analytic"), "a \"DNT\" has no formula here"),
                (dict(product="Vanilla", method="PDE"), 'method: unknown method "PDE"')]:
            with self.subTest(arguments=arguments), self.assertRaises(ValueError) as caught:
                product = arguments.pop("product")
                brantel.price(product, MODEL, 1, 100, **arguments)
            self.assertIn(text, str(caught.exception))
        with self.assertRaises(TypeError):
            brantel.price("Vanilla", MODEL, 1, 100, method=1)


def price_formula(product, model, accuracy, call_put, strike, lower, upper, rebate, method=None):
    accuracy_text = "" if accuracy is None else (array_constant(accuracy) if isinstance(accuracy, list) else
                                                 repr(accuracy))
    method_text = "" if method is None else ',"%s"' % method
    return '=X_BrantelPrice("%s",%s,%s,%s,%s,%s,%s,%s%s)' % (product, array_constant(model), accuracy_text, call_put,
                                                            strike, lower, upper, rebate, method_text)


DNT_MODEL = [100, 0.03, 0, 0.5, 2, 0.04, 0.3, -0.5, 0.04]


class PriceIsTheWorksheetCell(unittest.TestCase):
    # (product, model, accuracy, call_put, strike, lower, upper, rebate)
    PRICED = [
        ("Vanilla", MODEL, [20, 60, 50], 1, 100, 0, 0, 0),
        ("Vanilla", MODEL, 1e-2, 0, 95, 0, 0, 0),
        ("Vanilla", MODEL, 1e-2, 0, 95, 0, 0, 0, "pde"),
        ("Vanilla", MODEL, None, 1, 130, 0, 0, 0, "analytic"),
        ("Barrier", MODEL, [20, 60, 50], 1, 100, 80, 125, 0.5),
        ("DNT", DNT_MODEL, [20, 60, 50], 1, 100, 80, 125, 0),
    ]
    REFUSED = [
        ("vanilla", MODEL, None, 1, 100, 0, 0, 0),
        ("Vanilla", MODEL[:4], None, 1, 100, 0, 0, 0),
        ("Vanilla", MODEL[:7] + [-1.5, 0.04], None, 1, 100, 0, 0, 0),
        ("Vanilla", MODEL, None, 1, 0, 0, 0, 0),
        ("DNT", DNT_MODEL, None, 1, 100, 125, 80, 0),
        ("Vanilla", MODEL, [20, 60], 1, 100, 0, 0, 0),
        ("Vanilla", MODEL, [20.5, 60, 50], 1, 100, 0, 0, 0),
        ("Vanilla", MODEL, -1.0, 1, 100, 0, 0, 0),
        ("Barrier", MODEL, None, 1, 100, 80, 125, 0, "analytic"),
        ("Vanilla", MODEL, 1e-20, 1, 100, 0, 0, 0),
    ]

    def test_the_six_figures_of_the_cell(self):
        for case in self.PRICED:
            with self.subTest(case=case):
                expected = cell(price_formula(*case))
                self.assertIsInstance(expected, list, expected)
                product, model, accuracy, *contract = case[:8]
                got = brantel.price(product, model, *contract, accuracy=accuracy, method=case[8] if len(case) > 8 else None)
                self.assertEqual([row[0] for row in expected], list(got[:6]))

    def test_value_error_carries_the_cells_text(self):
        for case in self.REFUSED:
            with self.subTest(case=case):
                expected = cell(price_formula(*case))
                self.assertIsInstance(expected, str)
                product, model, accuracy, *contract = case[:8]
                with self.assertRaises(ValueError) as caught:
                    brantel.price(product, model, *contract, accuracy=accuracy,
                                  method=case[8] if len(case) > 8 else None)
                self.assertEqual(str(caught.exception), expected)

    def test_an_accuracy_of_the_wrong_kind(self):
        with self.assertRaises(ValueError) as caught:
            brantel.price("Vanilla", MODEL, 1, 100, accuracy="fine")
        self.assertEqual(str(caught.exception), cell(
            '=X_BrantelPrice("Vanilla",%s,"fine",1,100,0,0,0)' % array_constant(MODEL)))
        for wrong in (True, {"tolerance": 1e-3}):
            with self.subTest(accuracy=wrong), self.assertRaises(TypeError):
                brantel.price("Vanilla", MODEL, 1, 100, accuracy=wrong)


    def test_a_contract_argument_that_is_no_number_is_named(self):
        cases = [({"strike": "abc"}, "strike is not a number: 'abc'"),
                 ({"strike": None}, "strike is not a number: None"),
                 ({"lower": "low"}, "lower is not a number: 'low'"),
                 # A list is an array of rebates (brantel.price over arrays); a mapping is none.
                 ({"rebate": {"r": 1}}, "rebate is not a number: {'r': 1}")]
        for wrong, expected in cases:
            arguments = dict({"strike": 100, "lower": 80, "upper": 125, "rebate": 0.0}, **wrong)
            with self.subTest(arguments=arguments), self.assertRaises(ValueError) as caught:
                brantel.price("Barrier", MODEL, 1, accuracy=[8, 24, 16], **arguments)
            self.assertEqual(str(caught.exception), expected)


class PriceOnThreads(unittest.TestCase):
    def test_python_runs_while_it_prices(self):
        share = share_of_pricing_time_with_python(brantel.price, "Barrier", MODEL, 1, 100, 80, 125, 0, [30, 90, 200])
        self.assertGreater(share, 0.5)

    def test_threads_price_alike(self):
        cases = PriceIsTheWorksheetCell.PRICED
        call = lambda c: brantel.price(c[0], c[1], *c[3:8], accuracy=c[2], method=c[8] if len(c) > 8 else None)
        alone = [call(c) for c in cases]
        together = [None] * len(cases)

        def work(k):
            together[k] = call(cases[k])

        threads = [threading.Thread(target=work, args=(k,)) for k in range(len(cases))]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        self.assertEqual(alone, together)

    def test_ctrl_c_stops_a_long_pricing(self):
        # interrupt_main raises KeyboardInterrupt as Ctrl-C would; the pricing takes far longer than the wait.
        timer = threading.Timer(0.3, _thread.interrupt_main)
        timer.start()
        try:
            with self.assertRaises(KeyboardInterrupt):
                brantel.price("Barrier", MODEL, 1, 100, 80, 125, 0, accuracy=[40, 180, 2000])
        finally:
            timer.cancel()
        self.assertEqual(brantel.price("Vanilla", MODEL, 1, 100, accuracy=[8, 24, 20]).grid, (8, 24, 20))


if __name__ == "__main__":
    unittest.main()
