"""brantel.surface against the add-in's X_Brantel, through the replacement host."""

import threading
import unittest

import numpy

import brantel
from support import MODEL, array_constant, cell, share_of_pricing_time_with_python

DNT_MODEL = [100, 0.03, 0, 0.5, 2, 0.04, 0.3, -0.5, 0.04]


def formula(product, model, settings, call_put, strike, lower, upper, rebate):
    return '=X_Brantel("%s",%s,%s,%s,%s,%s,%s,%s)' % (product, array_constant(model), array_constant(settings),
                                                     call_put, strike, lower, upper, rebate)


class SurfaceIsTheWorksheetTable(unittest.TestCase):
    # (product, model, settings, call_put, strike, lower, upper, rebate)
    CASES = [
        ("Vanilla", MODEL, [8, 24, 20, 0], 1, 100, 0, 0, 0),
        ("Vanilla", [100, 0.02, 0.03, 0.25, 1.5, 0.09, 0.6, -0.3, 0.05], [6, 20, 10, 0], 0, 110, 0, 0, 0),
        ("Vanilla", MODEL, [5, 15, 10, 1], 1, 90, 0, 0, 0),
        ("Barrier", MODEL, [8, 24, 20, 0], 1, 100, 80, 125, 0.5),
        ("Barrier", MODEL, [8, 24, 20, 2], -1, 95, 70, 130, 0),
        ("DNT", DNT_MODEL, [8, 24, 20, 0], 1, 100, 80, 125, 0),
    ]

    def test_every_cell_equals_the_add_ins(self):
        for case in self.CASES:
            with self.subTest(case=case):
                expected = numpy.array(cell(formula(*case)))
                got = brantel.surface(*case)
                self.assertEqual(got.price, expected[0, 0])
                numpy.testing.assert_array_equal(got.variances, expected[1:, 0])
                numpy.testing.assert_array_equal(got.spots, expected[0, 1:])
                numpy.testing.assert_array_equal(got.values, expected[1:, 1:])
                settings = case[2]
                self.assertEqual(got.values.shape, (settings[0] + 1, settings[1] + 1))

    def test_a_mapping_is_the_sequence_by_name(self):
        product, model, settings, *contract = self.CASES[3]
        by_name = brantel.surface(product, dict(zip(brantel.MODEL_FIELDS, model)),
                                  dict(zip(brantel.SETTINGS_FIELDS, settings)), *contract)
        numpy.testing.assert_array_equal(by_name.values, brantel.surface(*self.CASES[3]).values)
        numpy_model = brantel.surface(product, numpy.array(model, dtype=float), tuple(settings), *contract)
        numpy.testing.assert_array_equal(numpy_model.values, by_name.values)


class SurfaceFailsWithTheCellsText(unittest.TestCase):
    CASES = [
        ("vanilla", MODEL, [8, 24, 20, 0], 1, 100, 0, 0, 0),
        ("Vanilla", MODEL[:4], [8, 24, 20, 0], 1, 100, 0, 0, 0),
        ("Vanilla", MODEL, [8, 24], 1, 100, 0, 0, 0),
        ("Vanilla", MODEL[:7] + [-1.5, 0.04], [8, 24, 20, 0], 1, 100, 0, 0, 0),
        ("Vanilla", MODEL, [0, 24, 20, 0], 1, 100, 0, 0, 0),
        ("Vanilla", MODEL, [8, 24, 3e9, 0], 1, 100, 0, 0, 0),
        ("Vanilla", MODEL, [2000, 2000, 50, 0], 1, 100, 0, 0, 0),
        ("Vanilla", MODEL, [8, 24, 20, 0], 1, 0, 0, 0, 0),
        ("DNT", DNT_MODEL, [8, 24, 20, 0], 1, 100, 125, 80, 0),
        ("DNT", DNT_MODEL, [8, 24, 20, 0], 1, 100, 110, 125, 0),
        ("Vanilla", [100, 0.05, 0, 1, 2, 0, 0, -0.7, 0], [8, 24, 20, 0], 1, 100, 0, 0, 0),
    ]

    def test_value_error_carries_the_text_without_its_line_break(self):
        for case in self.CASES:
            with self.subTest(case=case):
                expected = cell(formula(*case))
                self.assertIsInstance(expected, str)
                with self.assertRaises(ValueError) as caught:
                    brantel.surface(*case)
                self.assertEqual(str(caught.exception), expected)

    def test_arguments_python_cannot_pass_on(self):
        cases = [
            ({"spot": 100}, ValueError, "missing rate, dividend"),
            (dict(zip(brantel.MODEL_FIELDS, MODEL), vol=0.2), ValueError, "unknown field 'vol'"),
            (MODEL[:2] + ["abc"] + MODEL[3:], ValueError, "dividend (row 3) is not a number"),
            ("100,0.05", TypeError, "mapping or a sequence"),
            (100, TypeError, "mapping or a sequence"),
        ]
        for model, kind, text in cases:
            with self.subTest(model=model):
                with self.assertRaises(kind) as caught:
                    brantel.surface("Vanilla", model, [8, 24, 20, 0], 1, 100)
                self.assertIn(text, str(caught.exception))


class SurfaceReleasesTheLock(unittest.TestCase):
    def test_python_runs_while_it_prices(self):
        share = share_of_pricing_time_with_python(brantel.surface, "Vanilla", MODEL, [30, 90, 200, 0], 1, 100)
        self.assertGreater(share, 0.5)

    def test_threads_price_alike(self):
        cases = SurfaceIsTheWorksheetTable.CASES
        alone = [brantel.surface(*c).values for c in cases]
        together = [None] * len(cases)

        def work(k):
            together[k] = brantel.surface(*cases[k]).values

        threads = [threading.Thread(target=work, args=(k,)) for k in range(len(cases))]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        for a, b in zip(alone, together):
            numpy.testing.assert_array_equal(a, b)


if __name__ == "__main__":
    unittest.main()
