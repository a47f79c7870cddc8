"""python3 -m brantel.book in this process: rows, bad rows, books it refuses, scenarios."""

import math
import signal
import threading
import time
import unittest

import brantel
from brantel import execution, memory
from support import MODEL, cells, read_results, run_book, scratch, start_book, trade, wait_for_rows, write_book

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
        # The desk's products; an empty barrier cell is none on that side.
        trade("american", "American", call_put=0, accuracy=GRID),
        trade("up-and-out", "Barrier", upper=120, accuracy=GRID),
        trade("down-and-in", "KnockIn", call_put=0, lower=85, rebate=1, accuracy=GRID),
        trade("one-touch", "Touch", upper=120, accuracy=GRID),
        # A single lower barrier above spot has been touched: the knock-out is its rebate.
        trade("touched", "Barrier", lower=120, rebate=0.5, accuracy=GRID),
    ]
    # (row, what its error_text holds)
    BAD = [
        (trade("name", "vanilla", accuracy=GRID), 'Err: unknown product "vanilla"'),
        (trade("rho", model=MODEL[:7] + [-1.5, 0.04], accuracy=GRID), "correlation (row 8) must be between"),
        (trade("strike", strike=0, accuracy=GRID), "strike must be a positive number, got 0"),
        (trade("barriers", "DNT", DNT_MODEL, lower=125, upper=80, accuracy=GRID), "must be below the upper"),
        (trade("grid", accuracy="8.5;24;20"), "variance intervals (row 1) must be a positive whole number"),
        (trade("text", model=MODEL[:3] + ["one"] + MODEL[4:], accuracy=GRID),
         'Err: model: maturity (row 4) is a text that is not a number ("one")'),
        (trade("empty", model=MODEL[:4] + [""] + MODEL[5:], accuracy=GRID),
         "Err: model: mean-reversion speed (row 5) is blank"),
        (trade("cp", call_put="maybe", accuracy=GRID), 'Err: callPut is a text that is not a number ("maybe")'),
        (trade("acc", accuracy="fine"), "Err: accuracy must be omitted, a positive number or a range of three whole"),
        (trade("american-barrier", "American", lower=80, accuracy=GRID), "an American has no barriers or rebate"),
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


class BadCells(unittest.TestCase):
    """A cell of the book that X_BrantelPrice cannot read gets the text that cell gets in the worksheet."""

    # (the cell's column, what it holds): each in turn in an otherwise sound row.
    CELLS = [("theta", "abc"), ("spot", ""), ("v0", "NaN"), ("rate", "1,5"), ("kappa", "1e999"),
             ("sigma", "1e-999"), ("rho", "5%"), ("maturity", "x" * 50), ("strike", "abc"), ("lower", "low"),
             ("upper", "inf"), ("rebate", "r"), ("call_put", "maybe"), ("call_put", "3e9"), ("accuracy", "fine"),
             ("accuracy", "1e999"), ("accuracy", "20;x;40"), ("accuracy", "20;;40"), ("accuracy", "20;60"),
             ("accuracy", "8.5;24;20")]

    @staticmethod
    def formula(row):
        """X_BrantelPrice with the row's cells as the worksheet holds them: texts, and empty cells in ranges."""
        text = lambda t: '"%s"' % t if t else ""
        model = "{%s}" % ";".join(text(row[f]) for f in brantel.MODEL_FIELDS)
        accuracy = row["accuracy"]
        accuracy = "{%s}" % ";".join(text(p) for p in accuracy.split(";")) if ";" in accuracy else text(accuracy)
        contract = ",".join(text(row[c]) for c in ("call_put", "strike", "lower", "upper", "rebate"))
        return '=X_BrantelPrice("%s",%s,%s,%s)' % (row["product"], model, accuracy, contract)

    def test_each_bad_cell_has_the_worksheet_cells_text(self):
        rows = []
        for k, (column, text) in enumerate(self.CELLS):
            row = trade("c%d" % k, "Barrier", lower=80, upper=125, accuracy=GRID)
            row[column] = text
            rows.append(row)
        # An empty contract cell is a blank cell (a formula can only omit the argument, another text).
        rows += [dict(trade("blank-strike", strike=""), accuracy=GRID),
                 dict(trade("blank-cp", call_put=""), accuracy=GRID)]
        formulas = [self.formula(row) for row in rows[:len(self.CELLS)]]
        expected = cells(formulas) + ["Err: strike is blank", "Err: callPut is blank"]
        with scratch() as d:
            write_book(d / "book.csv", rows)
            done = run_book(d / "book.csv", "-o", d / "out.csv", "--quiet")
            self.assertEqual(done.returncode, 0, done.stderr)
            out = read_results(d / "out.csv")
        for row, want, result in zip(rows, expected, out):
            with self.subTest(row=row):
                self.assertIsInstance(want, str)
                self.assertTrue(want.startswith("Err: "), want)
                self.assertEqual(result["error_text"], want)


class Streaming(unittest.TestCase):
    def test_hard_trades_go_first_and_the_rows_still_come_in_order(self):
        # sigma 0.9 breaks 2 kappa theta >= sigma^2: such knock-outs are sent first, each alone.
        hard = MODEL[:6] + [0.9] + MODEL[7:]
        rows = [trade("t%d" % k, "Barrier", model=hard, strike=85 + 3 * k, lower=60, upper=160, accuracy="0.05")
                if k % 3 == 1 else trade("t%d" % k, strike=85 + 3 * k, accuracy="0.05") for k in range(12)]
        rows.insert(5, trade("bad", strike=-1, accuracy="0.05"))
        with scratch() as d:
            write_book(d / "book.csv", rows)
            done = run_book(d / "book.csv", "-o", d / "out.csv", "--quiet", "--threads", "2")
            self.assertEqual(done.returncode, 0, done.stderr)
            out = read_results(d / "out.csv")
        self.assertEqual([r["id"] for r in out], [r["id"] for r in rows])
        for row, result in zip(rows, out):
            if row["id"] != "bad":
                self.assertEqual([float(x) for x in figures(result)], list(priced_alone(row)[:6]))

    def test_the_costliest_trades_are_sent_first(self):
        """The order in which a pool gets the chunks: knock-outs that break the Feller
        condition, then such trades of the other products priced by the scheme, each
        alone; then the others in chunks, in the book's order."""
        feller = MODEL[:6] + [0.9] + MODEL[7:]

        def made(product, model=MODEL, method=None, accuracy=None):
            return {"product": product, "model": model, "method": method, "accuracy": accuracy}
        # (trade, its cost)
        cases = [
            (made("Vanilla"), 0),
            (made("Vanilla", feller), 0),  # the formula, whatever the model
            (made("Vanilla", feller, "pde"), 1),
            (made("Vanilla", feller, accuracy=0.01), 0),
            (made("Vanilla", feller, "pde", [8, 24, 20]), 0),  # a fixed grid's time is known and short
            (made("Barrier", feller), 2),
            (made("Barrier", feller, accuracy=0.01), 2),
            (made("Barrier"), 0),
            (made("DNT", feller), 0),
            (made("Vanilla", feller, "analytic"), 0),
        ]
        for t, cost in cases:
            with self.subTest(trade=t):
                self.assertEqual(execution.expected_cost(t), cost)

        class Recording:
            def __init__(self):
                self.sent = []

            def parallel(self):
                return 1

            def submit(self, trades):
                self.sent.append([t["k"] for t in trades])
                return len(self.sent) - 1

            def wait(self, handles, timeout):
                return [(h, [{"error_text": ""}] * len(self.sent[h])) for h in handles]

            def close(self, abandon):
                pass

        book = [dict(cases[k % len(cases)][0], k=k) for k in range(30)]
        pool, done = Recording(), []
        execution.price_stream((({"id": k}, t) for k, t in enumerate(book)), len(book), pool,
                               lambda k, row: done.append(k))
        costs = [execution.expected_cost(t) for t in book]
        hardest = [k for k in range(30) if costs[k] == 2]
        hard = [k for k in range(30) if costs[k] == 1]
        self.assertEqual(pool.sent[:len(hardest) + len(hard)], [[k] for k in hardest + hard])
        light = [k for chunk in pool.sent[len(hardest) + len(hard):] for k in chunk]
        self.assertEqual(light, [k for k in range(30) if costs[k] == 0])
        self.assertEqual(sorted(done), list(range(30)))

    def test_the_book_is_read_only_as_far_as_the_work_in_flight_needs(self):
        """A chunk that is slow to finish holds back the writing of the rows after it,
        not the pricing: the pool goes on, but the book is read at most the look-ahead
        past the first row not yet done, whatever its size."""

        class OneThreadThatHoldsTheFirstChunk:
            def __init__(self):
                self.handles = []

            def parallel(self):
                return 1

            def submit(self, trades):
                self.handles.append(len(self.handles))
                return self.handles[-1]

            def wait(self, handles, timeout):
                later = [h for h in handles if h != 0]
                chosen = later[:1] or handles[:1]
                return [(h, [{"price": 1.0, "error_text": ""}] * sizes[h]) for h in chosen]

            def close(self, abandon):
                pass

        sizes, read, done = {}, [0], []
        rows = 20 * execution.ROWS_AHEAD_PER_WORKER

        def work():
            for k in range(rows):
                read[0] += 1
                yield {"id": k}, {"product": "Vanilla", "model": MODEL, "accuracy": None}

        pool = OneThreadThatHoldsTheFirstChunk()
        submit = pool.submit

        def counted_submit(trades):
            handle = submit(trades)
            sizes[handle] = len(trades)
            return handle
        pool.submit = counted_submit
        most_ahead = [0]

        def deliver(k, row):
            done.append(k)
            first_not_done = 0 if 0 not in done else min(set(range(rows + 1)) - set(done))
            most_ahead[0] = max(most_ahead[0], read[0] - first_not_done)

        execution.price_stream(work(), rows, pool, deliver)
        self.assertEqual(sorted(done), list(range(rows)))
        # The others went on while the first chunk was held.
        self.assertGreater(done.index(0), execution.ROWS_AHEAD_PER_WORKER // 2)
        self.assertLessEqual(most_ahead[0], execution.ROWS_AHEAD_PER_WORKER + execution.MAX_CHUNK)
        self.assertGreater(most_ahead[0], execution.ROWS_AHEAD_PER_WORKER // 2)


# Trades of some seconds each: a book of them runs long enough to be stopped, or to
# show that the output was checked before any pricing.
SLOW_GRID = "64;192;400"


class OutputAndStops(unittest.TestCase):
    def test_an_output_that_cannot_be_written_is_found_before_the_pricing(self):
        rows = [trade("slow%d" % k, strike=90 + k, accuracy=SLOW_GRID) for k in range(40)]
        with scratch() as d:
            write_book(d / "book.csv", rows)
            (d / "folder").mkdir()
            cases = [(d / "no-such-folder" / "out.csv", "No such file or directory"),
                     (d / "folder", "Is a directory"),
                     ("/dev/full", "No space left on device")]
            for path, reason in cases:
                with self.subTest(output=str(path)):
                    # Priced first, the book would take minutes: the timeout would end the test.
                    done = run_book(d / "book.csv", "-o", path, "--threads", "1", timeout=60)
                    self.assertEqual(done.returncode, 2, done.stderr)
                    self.assertEqual(done.stderr, "brantel.book: cannot write %s: %s\n" % (path, reason))

    def test_a_signal_keeps_the_rows_done_in_the_books_order(self):
        rows = [trade("fast%d" % k, strike=90 + k, accuracy=GRID) for k in range(8)]
        rows += [trade("slow%d" % k, strike=90 + k, accuracy=SLOW_GRID) for k in range(30)]
        for signum, status, name in ((signal.SIGINT, 130, "Ctrl-C"), (signal.SIGTERM, 143, "SIGTERM")):
            with self.subTest(signal=name), scratch() as d:
                write_book(d / "book.csv", rows)
                book = start_book(d / "book.csv", "-o", d / "out.csv", "--threads", "2")
                try:
                    wait_for_rows(book, d / "out.csv", 5)
                    book.send_signal(signum)
                    # The pricings under way stop at their next time step.
                    _, errors = book.communicate(timeout=30)
                finally:
                    if book.poll() is None:
                        book.kill()
                        book.communicate()
                self.assertEqual(book.returncode, status, errors)
                out = read_results(d / "out.csv")
                self.assertIn("brantel.book: stopped by %s; %d of the 38 rows are written to %s, in the book's "
                              "order; the other %d are left out\n" % (name, len(out), d / "out.csv", 38 - len(out)),
                              errors)
                self.assertNotIn("Traceback", errors)
                self.assertGreaterEqual(len(out), 5)
                self.assertLess(len(out), 38)
                ids = [r["id"] for r in rows]
                self.assertEqual([r["id"] for r in out], sorted((r["id"] for r in out), key=ids.index))
                self.assertEqual([r["id"] for r in out[:5]], ids[:5])
                for result in out:
                    self.assertEqual(result["error_text"], "", result)
                by_id = {r["id"]: r for r in rows}
                for result in out[:8]:
                    self.assertEqual([float(x) for x in figures(result)],
                                     list(priced_alone(by_id[result["id"]])[:6]))


class MemoryBudget(unittest.TestCase):
    def tearDown(self):
        memory.set_budget(None)

    def most_at_once(self, accuracies, budget):
        """The most pricings holding their share of the budget at once, one thread each."""
        memory.set_budget(budget)
        inside, most, lock = [0], [0], threading.Lock()

        def pricing(accuracy):
            with memory.for_pricing(accuracy):
                with lock:
                    inside[0] += 1
                    most[0] = max(most[0], inside[0])
                time.sleep(0.2)
                with lock:
                    inside[0] -= 1
        threads = [threading.Thread(target=pricing, args=(a,)) for a in accuracies]
        for t in threads:
            t.start()
        for t in threads:
            t.join(timeout=60)
        self.assertFalse(any(t.is_alive() for t in threads))
        return most[0]

    def test_pricings_wait_for_their_share(self):
        peak = memory.LADDER_PEAK
        cases = [
            ([None] * 4, int(2.5 * peak), 2),  # the ladder's pricings: two fit
            ([None] * 4, peak // 2, 1),  # one alone always runs, even above the budget
            ([[8, 24, 20]] * 4, int(2.5 * peak), 4),  # small fixed grids need little
            ([[200, 600, 100]] * 3, int(1.5 * peak), 1),  # 120,000 nodes need more than the ladder's peak
        ]
        for accuracies, budget, most in cases:
            with self.subTest(accuracies=accuracies[0], budget=budget):
                self.assertEqual(self.most_at_once(accuracies, budget), most)

    def test_sizes(self):
        for text, size in (("4G", 4 * 2 ** 30), ("512M", 512 * 2 ** 20), ("1.5g", 3 * 2 ** 29), ("1000", 1000)):
            self.assertEqual(memory.parse_size(text), size)
        for text in ("", "-1G", "lots", "0"):
            with self.assertRaises(ValueError):
                memory.parse_size(text)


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
            ("id\n", ["--memory", "lots"], "--memory lots: write a size such as 4G"),
            ("id\n", ["--workers", "2", "--memory", "4G"], "--memory is for pricing in this process"),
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

    def test_a_spot_ladder_runs_through_the_barriers(self):
        # spot 75 and 125 lie beyond the barriers: the rows give what the contracts pay then.
        rows = [trade("up-and-out", "Barrier", upper=120, rebate=0.5, accuracy=GRID),
                trade("one-touch", "Touch", upper=120, accuracy=GRID),
                trade("down-and-in", "KnockIn", call_put=0, lower=80, accuracy=GRID),
                trade("no-touch", "DNT", lower=80, upper=120, accuracy=GRID)]
        with scratch() as d:
            write_book(d / "book.csv", rows)
            done = run_book(d / "book.csv", "-o", d / "out.csv", "--quiet", "--bump", "spot=-25%,0,+25%")
            self.assertEqual(done.returncode, 0, done.stderr)
            out = read_results(d / "out.csv")
        self.assertEqual(len(out), 3 * len(rows))
        discount = math.exp(-0.05 * 1)
        touched = {("up-and-out", "+25%"): 0.5, ("one-touch", "+25%"): discount, ("no-touch", "-25%"): 0.0,
                   ("no-touch", "+25%"): 0.0}
        for result in out:
            spot_text = result["scenario"].split("=")[1]
            with self.subTest(id=result["id"], spot=spot_text):
                self.assertEqual(result["error_text"], "")
                row = next(r for r in rows if r["id"] == result["id"])
                spot = 100 * (1 + float(spot_text.rstrip("%")) / 100)
                if (result["id"], spot_text) in touched:
                    self.assertEqual(float(result["price"]), touched[(result["id"], spot_text)])
                    self.assertEqual(float(result["delta"]), 0.0)
                    self.assertEqual(float(result["error"]), 0.0)
                self.assertEqual([float(x) for x in figures(result)], list(priced_alone(dict(row, spot=repr(spot)))[:6]))
        # The knock-in touched at 75 is the vanilla put there.
        put = brantel.price("Vanilla", [75.0] + MODEL[1:], 0, 100, accuracy=[8, 24, 20])
        knocked = next(r for r in out if r["id"] == "down-and-in" and r["scenario"] == "spot=-25%")
        self.assertEqual([float(x) for x in figures(knocked)], list(put[:6]))


if __name__ == "__main__":
    unittest.main()
