"""brantel.price_frame: a DataFrame of trades gives what the CSV book gives for
the same rows, in its order and index, on threads and on a Dask cluster; its
vanillas against QuantLib's analytic engine; a bad row an error_text."""

import math
import unittest

import pandas

import brantel
from support import MODEL, heston_price, local_cluster, read_results, run_book, scratch

FIELDS = list(brantel.MODEL_FIELDS)
FIGURES = ["price", "delta", "gamma", "vega", "theta", "error"]


def frame():
    """Trades of every kind of cell: numbers, texts, empty cells (None, NaN), bad ones."""
    rows = []

    def add(id, product="Vanilla", model=MODEL, call_put=1, strike=100, lower=None, upper=None, rebate=None,
            **more):
        row = dict(zip(FIELDS, model), id=id, product=product, call_put=call_put, strike=strike, lower=lower,
                   upper=upper, rebate=rebate, accuracy=None, method=None)
        row.update(more)
        rows.append(row)

    for k, strike in enumerate([70, 95, 100, 105.5, 140]):
        add("v%d" % k, call_put=k % 2, strike=strike)
    add("short", model=[100, 0.05, 0, 30 / 365, 2, 0.04, 0.3, -0.7, 0.04], strike=98)
    add("grid", product="Barrier", lower=80, upper=125, accuracy="8;24;16")
    add("tolerance", product="DNT", lower=80, upper=125, accuracy=1e-3)
    add("text strike", strike="abc")
    add("blank spot", model=[math.nan] + MODEL[1:])
    add("negative strike", strike=-1)
    add("bad method", method="tree")
    add("pde text", method="pde", accuracy="10;30;20", strike="100")
    df = pandas.DataFrame(rows)
    # Upper-case names and another column order are the CSV book's freedom too.
    df = df[list(reversed(df.columns))].rename(columns={"strike": "Strike"})
    df.index = [100 + 3 * k for k in range(len(df))][::-1]
    return df


class AsTheBook(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.df = frame()
        cls.got = brantel.price_frame(cls.df, threads=3)

    def test_the_same_rows_as_the_csv_book(self):
        with scratch() as d:
            self.df.to_csv(d / "book.csv", index=False)
            done = run_book(d / "book.csv", "-o", d / "out.csv", "--quiet")
            self.assertEqual(done.returncode, 0, done.stderr)
            book = read_results(d / "out.csv")
        self.assertEqual(list(self.got.columns), list(book[0].keys()))
        self.assertEqual(list(self.got.index), list(self.df.index))
        self.assertEqual(len(book), len(self.got))
        for (_, ours), theirs in zip(self.got.iterrows(), book):
            with self.subTest(ours["id"]):
                self.assertEqual(ours["id"], theirs["id"])
                self.assertEqual(ours["error_text"], theirs["error_text"])
                for f in FIGURES:
                    if theirs["error_text"]:
                        self.assertTrue(math.isnan(ours[f]))
                    else:
                        self.assertEqual(ours[f], float(theirs[f]), f)

    def test_bad_rows_say_why(self):
        texts = dict(zip(self.got["id"], self.got["error_text"]))
        expected = {"text strike": 'strike is a text that is not a number ("abc")',
                    "blank spot": "model: spot (row 1) is blank",
                    "negative strike": "strike must be a positive number",
                    "bad method": "method"}
        for id, text in expected.items():
            with self.subTest(id):
                self.assertIn(text, texts[id])
        priced = [id for id, text in texts.items() if not text]
        self.assertEqual(sorted(priced), sorted(["v0", "v1", "v2", "v3", "v4", "short", "grid", "tolerance",
                                                 "pde text"]))

    def test_vanillas_against_quantlib(self):
        for _, row in self.df.iterrows():
            if not str(row["id"]).startswith("v") and row["id"] != "short":
                continue
            model = [float(row[f]) for f in FIELDS]
            reference = heston_price(model, row["call_put"], float(row["Strike"]))
            got = self.got.loc[self.got["id"] == row["id"], "price"].iloc[0]
            self.assertAlmostEqual(got, reference, delta=1e-8 * model[0], msg=row["id"])

    def test_a_frame_without_a_needed_column(self):
        with self.assertRaisesRegex(ValueError, "no column strike"):
            brantel.price_frame(self.df.drop(columns=["Strike"]))
        with self.assertRaises(TypeError):
            brantel.price_frame([{"id": 1}])

    def test_an_empty_frame(self):
        got = brantel.price_frame(self.df.iloc[:0])
        self.assertEqual(len(got), 0)
        self.assertEqual(list(got.columns), list(self.got.columns))


class OnACluster(unittest.TestCase):
    def test_the_cluster_gives_the_threads_figures(self):
        df = frame()
        on_threads = brantel.price_frame(df, threads=2)
        with local_cluster(2) as (_, client):
            on_cluster = brantel.price_frame(df, client=client)
        pandas.testing.assert_frame_equal(on_cluster, on_threads)


if __name__ == "__main__":
    unittest.main()
