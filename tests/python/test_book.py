"""python3 -m brantel.book in this process: rows, bad rows, books it refuses, scenarios."""

import unittest

import brantel
from support import MODEL, read_results, run_book, scratch, trade, write_book

GRID = "8;24;20"  # a coarse fixed grid: the book's handling is under test here, not the pricing
DNT_MODEL = [100, 0.03, 0, 0.5, 2, 0.04, 0.3, -0.5, 0.04]


def priced_alone(row):
    """brantel.price for a book row written by support.trade."""
    model = [float(row[f]) for f in brantel.MODEL_FIELDS]
    accuracy = row["accuracy"]
    if ";" in accuracy:
        accuracy = [float(x) for x in accuracy.split(";")]
    elif accuracy:
        accuracy = float(accuracy)
    else:
        accuracy = None
    contract = [float(row[k]) if row[k] else 0.0 for k in ("lower", "upper", "rebate")]
    return brantel.price(row["product"], model, float(row["call_put"]), float(row["strike"]), *contract,
                         accuracy=accuracy)


def figures(result):
    return [result[k] for k in ("price", "delta", "gamma", "vega", "theta", "error")]


class BookMethod(unittest.TestCase):
    def test_the_method_column_chooses_the_pricing(self):
        # A vanilla at the default accuracy: empty and auto the formula, pde the scheme; a bad name its text.
        header = "id,product,spot,rate,dividend,maturity,kappa,theta,sigma,rho,v0,call_put,strike,lower,upper,rebate,method"
        model = ",".join(str(x) for x in MODEL)
        lines = [header] + ["%s,Vanilla,%s,1,100,,,,%s" % (name, model, method)
                            for name, method in [("empty", ""), ("auto", "auto"), ("pde", "pde"), ("bad", "PDE")]]
        with scratch() as d:
            (d / "book.csv").write_text("\n".join(lines) + "\n")
            done = run_book(d / "book.csv", "-o", d / "out.csv", "--quiet")
            self.assertEqual(done.returncode, 0, done.stderr)
            out = {r["id"]: r for r in read_results(d / "out.csv")}
        formula = brantel.price("Vanilla", MODEL, 1, 100)
        scheme = brantel.price("Vanilla", MODEL, 1, 100, method="pde")
        for name, expected in [("empty", formula), ("auto", formula), ("pde", scheme)]:
            with self.subTest(row=name):
                self.assertEqual(out[name]["error_text"], "")
                self.assertEqual([float(out[name][k]) for k in ("price", "delta", "error")],
                                 [expected.price, expected.delta, expected.error])
        self.assertIn('method: unknown method "PDE"', out["bad"]["error_text"])


class BookRows(unittest.TestCase):
    GOOD = [
        trade("v-call", accuracy=GRID),
        trade("v-put", call_put=0, strike=110, accuracy=GRID),
        trade("ko", "Barrier", strike=100, lower=80, upper=125, rebate=0.5, accuracy=GRID),
        trade("dnt", "DNT", DNT_MODEL, lower=80, upper=125, accuracy=GRID),
        trade("grid-2", accuracy="6;18;12"),
    ]
    # (row, what its error_text holds)
    BAD = [
        (trade("name", "vanilla", accuracy=GRID), 'Err: unknown product "vanilla"'),
        (trade("rho", model=MODEL[:7] + [-1.5, 0.04], accuracy=GRID), "correlation (row 8) must be between"),
        (trade("strike", strike=0, accuracy=GRID), "strike must be a positive number, got 0"),
        (trade("barriers", "DNT", DNT_MODEL, lower=125, upper=80, accuracy=GRID), "must be below the upper"),
        (trade("grid", accuracy="8.5;24;20"), "variance intervals (row 1) must be a positive whole number"),
        (trade("text", model=MODEL[:3] + ["one"] + MODEL[4:], accuracy=GRID), "maturity is not a number: 'one'"),
        (trade("empty", model=MODEL[:4] + [""] + MODEL[5:], accuracy=GRID), "kappa is empty"),
        (trade("cp", call_put="maybe", accuracy=GRID), "call_put must be a number"),
        (trade("acc", accuracy="fine"), "accuracy must be empty, a number or three whole numbers"),
    ]

    def test_each_row_once_in_order_bad_rows_with_their_texts(self):
        rows = [self.GOOD[0], self.BAD[0][0], self.GOOD[1], self.GOOD[2]] + [b for b, _ in self.BAD[1:]] + \
            self.GOOD[3:]
        expected_text = {b["id"]: t for b, t in self.BAD}
        with scratch() as d:
            write_book(d / "book.csv", rows)
            done = run_book(d / "book.csv", "-o", d / "out.csv", "--quiet")
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertEqual(done.stderr, "")
            out = read_results(d / "out.csv")
        self.assertEqual([r["id"] for r in out], [r["id"] for r in rows])
        self.assertEqual(list(out[0]), ["id", "price", "delta", "gamma", "vega", "theta", "error", "error_text"])
        for row, result in zip(rows, out):
            with self.subTest(id=row["id"]):
                if row["id"] in expected_text:
                    self.assertIn(expected_text[row["id"]], result["error_text"])
                    self.assertNotIn("\n", result["error_text"])
                    self.assertEqual(figures(result), [""] * 6)
                else:
                    self.assertEqual(result["error_text"], "")
                    self.assertEqual([float(x) for x in figures(result)], list(priced_alone(row)[:6]))

    def test_an_empty_book_gives_the_header_alone(self):
        with scratch() as d:
            write_book(d / "book.csv", [])
            done = run_book(d / "book.csv", "-o", d / "out.csv", "--quiet")
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertEqual((d / "out.csv").read_text(), "id,price,delta,gamma,vega,theta,error,error_text\n")

    def test_one_thread_and_all_cores_agree(self):
        rows = [trade("t%d" % k, strike=80 + 5 * k, accuracy=GRID) for k in range(9)]
        with scratch() as d:
            write_book(d / "book.csv", rows)
            for threads in ("1", "3"):
                self.assertEqual(run_book(d / "book.csv", "-o", d / ("out%s.csv" % threads), "--quiet",
                                          "--threads", threads).returncode, 0)
            self.assertEqual(run_book(d / "book.csv", "-o", d / "all.csv", "--quiet").returncode, 0)
            self.assertEqual((d / "out1.csv").read_text(), (d / "out3.csv").read_text())
            self.assertEqual((d / "out1.csv").read_text(), (d / "all.csv").read_text())


class BooksRefused(unittest.TestCase):
    def test_a_missing_column_is_named(self):
        for dropped in ("kappa", "id", "rebate"):
            with self.subTest(column=dropped), scratch() as d:
                header = ["id", "product", "spot", "rate", "dividend", "maturity", "kappa", "theta", "sigma", "rho",
                          "v0", "call_put", "strike", "lower", "upper", "rebate"]
                header.remove(dropped)
                (d / "book.csv").write_text(",".join(header) + "\n" + ",".join(["1"] * len(header)) + "\n")
                done = run_book(d / "book.csv", "-o", d / "out.csv")
                self.assertEqual(done.returncode, 2)
                self.assertIn("the book has no column %s;" % dropped, done.stderr)
                self.assertFalse((d / "out.csv").exists())

    def test_books_and_command_lines_it_cannot_use(self):
        cases = [
            ("", [], "has no header line"),
            ("id,id,product\n", [], "the column id appears 2 times"),
            (None, [], "No such file"),
            ("id\n", ["--bump", "vol=+1%"], "'vol' is not a number of the trade"),
            ("id\n", ["--bump", "spot=-10%,x"], "'x' is not a number"),
            ("id\n", ["--bump", "spot"], "write a field, '=' and values"),
            ("id\n", ["--bump", "spot=1", "--bump", "spot=2"], "spot is bumped by more than one list"),
            ("id\n", ["--workers", "0"], "--workers needs at least 1"),
            ("id\n", ["--workers", "2", "--threads", "2"], "--threads is for pricing in this process"),
        ]
        for text, extra, message in cases:
            with self.subTest(book=text, arguments=extra), scratch() as d:
                if text is not None:
                    (d / "book.csv").write_text(text)
                done = run_book(d / "book.csv", "-o", d / "out.csv", *extra)
                self.assertEqual(done.returncode, 2)
                self.assertIn(message, done.stderr)


class Scenarios(unittest.TestCase):
    def test_every_combination_of_the_bumps_in_order(self):
        rows = [trade("call", accuracy=GRID),
                trade("ko", "Barrier", lower=80, upper=125, accuracy=GRID),
                trade("bad", strike=-1, accuracy=GRID)]
        with scratch() as d:
            write_book(d / "book.csv", rows)
            done = run_book(d / "book.csv", "-o", d / "out.csv", "--quiet", "--bump", "spot=-10%,0,+10%",
                            "--bump", "v0=0.03,0.09", "--bump", "rate=-0.01")
            self.assertEqual(done.returncode, 0, done.stderr)
            out = read_results(d / "out.csv")
        self.assertEqual(list(out[0])[:2], ["id", "scenario"])
        # x% scales by 1 + x/100; a signed number is added; an unsigned one replaces.
        spots = [("-10%", 100 * (1 + -10 / 100)), ("0", 100.0), ("+10%", 100 * (1 + 10 / 100))]
        expected = [(s, v) for s in spots for v in (0.03, 0.09)]
        self.assertEqual(len(out), len(expected) * len(rows))
        for k, ((spot_text, spot), v0) in enumerate(expected):
            block = out[k * len(rows):(k + 1) * len(rows)]
            for row, result in zip(rows, block):
                with self.subTest(id=row["id"], spot=spot, v0=v0):
                    self.assertEqual(result["id"], row["id"])
                    self.assertEqual(result["scenario"], "spot=%s v0=%s rate=-0.01" % (spot_text, v0))
                    if row["id"] == "bad":
                        self.assertIn("strike must be a positive number", result["error_text"])
                        continue
                    bumped = dict(row, spot=repr(spot), v0=repr(v0), rate=repr(0.05 + -0.01))
                    self.assertEqual([float(x) for x in figures(result)], list(priced_alone(bumped)[:6]))


if __name__ == "__main__":
    unittest.main()
