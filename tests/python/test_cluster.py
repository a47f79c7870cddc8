"""The book on a real local Dask cluster (scheduler and worker processes on the
loopback address, started here and stopped at the end): it must give exactly the
in-process results, and lose no row when a worker dies mid-run."""

import contextlib
import os
import signal
import socket
import time
import unittest

from support import (MODEL, ProcessEndingName, cells, dask_processes, local_cluster, read_results, run_book, scratch,
                     start_book, trade, wait_for_rows, write_book)

DNT_MODEL = [100, 0.03, 0, 0.5, 2, 0.04, 0.3, -0.5, 0.04]
FIGURES = ("price", "delta", "gamma", "vega", "theta", "error")
MODEL_COLUMNS = ("spot", "rate", "dividend", "maturity", "kappa", "theta", "sigma", "rho", "v0")


def price_formula(row):
    """X_BrantelPrice of a book row, as a worksheet formula."""
    model = "{" + ";".join(row[c] for c in MODEL_COLUMNS) + "}"
    accuracy = "{" + row["accuracy"] + "}" if ";" in row["accuracy"] else row["accuracy"]
    contract = [row[c] or "0" for c in ("call_put", "strike", "lower", "upper", "rebate")]
    return '=X_BrantelPrice("%s",%s,%s,%s)' % (row["product"], model, accuracy, ",".join(contract))


def mixed_book(count, accuracy):
    """Vanilla calls and puts, knock-outs and no-touches over a spread of terms, every seventh row bad."""
    rows = []
    for k in range(count):
        strike = 85 + (k * 7) % 30
        if k % 7 == 6:
            rows.append(trade("bad-%d" % k, strike=-strike, accuracy=accuracy))
        elif k % 3 == 0:
            rows.append(trade("v-%d" % k, call_put=k % 2, strike=strike, accuracy=accuracy))
        elif k % 3 == 1:
            rows.append(trade("ko-%d" % k, "Barrier", strike=strike, lower=75, upper=130, rebate=k % 2,
                              accuracy=accuracy))
        else:
            rows.append(trade("dnt-%d" % k, "DNT", DNT_MODEL, lower=80 - k % 5, upper=125, accuracy=accuracy))
    return rows


class BookOnACluster(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.stack = contextlib.ExitStack()
        try:
            cls.cluster, cls.client = cls.stack.enter_context(local_cluster(2))
        except BaseException:
            cls.stack.close()
            raise
        cls.address = cls.cluster.scheduler_address

    @classmethod
    def tearDownClass(cls):
        cls.stack.close()

    def test_the_cluster_runs_on_the_loopback_address(self):
        self.assertTrue(self.address.startswith("tcp://127.0.0.1:"), self.address)
        self.assertEqual(len(self.client.scheduler_info()["workers"]), 2)

    def test_results_equal_the_in_process_ones_exactly(self):
        for extra in ([], ["--bump", "spot=-5%,+5%", "--bump", "sigma=0.2,0.4"]):
            with self.subTest(arguments=extra), scratch() as d:
                write_book(d / "book.csv", mixed_book(30, "8;24;20"))
                here = run_book(d / "book.csv", "-o", d / "here.csv", "--quiet", *extra)
                there = run_book(d / "book.csv", "-o", d / "there.csv", "--quiet", "--scheduler", self.address,
                                 *extra)
                self.assertEqual((here.returncode, there.returncode), (0, 0), here.stderr + there.stderr)
                self.assertEqual((d / "there.csv").read_text(), (d / "here.csv").read_text())
                out = read_results(d / "there.csv")
                self.assertEqual(len(out), 30 * (4 if extra else 1))
                failed = [r["id"] for r in out if r["error_text"]]
                self.assertEqual(failed, [r["id"] for r in out if r["id"].startswith("bad-")])
                self.assertTrue(failed)

    def test_a_local_cluster_of_its_own(self):
        with scratch() as d:
            write_book(d / "book.csv", mixed_book(12, "8;24;20"))
            here = run_book(d / "book.csv", "-o", d / "here.csv", "--quiet")
            there = run_book(d / "book.csv", "-o", d / "there.csv", "--quiet", "--workers", "2")
            self.assertEqual((here.returncode, there.returncode), (0, 0), here.stderr + there.stderr)
            self.assertEqual((d / "there.csv").read_text(), (d / "here.csv").read_text())

    def test_an_empty_book(self):
        with scratch() as d:
            write_book(d / "book.csv", [])
            done = run_book(d / "book.csv", "-o", d / "out.csv", "--scheduler", self.address)
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertEqual((d / "out.csv").read_text(), "id,price,delta,gamma,vega,theta,error,error_text\n")

    def test_a_missing_column_is_named_before_the_cluster_is_asked(self):
        with scratch() as d:
            (d / "book.csv").write_text("id,product,spot\n1,Vanilla,100\n")
            done = run_book(d / "book.csv", "-o", d / "out.csv", "--scheduler", self.address)
            self.assertEqual(done.returncode, 2)
            self.assertIn("the book has no column rate, dividend, maturity", done.stderr)


class AFortyRowBookWithTwoBadRows(unittest.TestCase):
    def test_workers_price_it_as_the_worksheet_does(self):
        accuracies = ["", "0.01", "0.01", "0.01", "12;36;24"]
        rows = [dict(r, accuracy=accuracies[k % len(accuracies)]) for k, r in enumerate(mixed_book(45, ""))
                if not r["id"].startswith("bad-")][:38]
        rows.insert(9, trade("bad-name", "vanilla", accuracy="0.01"))
        rows.insert(30, trade("bad-barriers", "DNT", DNT_MODEL, lower=125, upper=80, accuracy="0.01"))
        self.assertEqual(len(rows), 40)
        with scratch() as d:
            write_book(d / "book.csv", rows)
            done = run_book(d / "book.csv", "-o", d / "out.csv", "--workers", "2")
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertIn("38 rows priced, 2 could not be priced", done.stderr)
            out = read_results(d / "out.csv")
        self.assertEqual([r["id"] for r in out], [r["id"] for r in rows])
        expected = cells([price_formula(r) for r in rows])
        for row, result, cell_value in zip(rows, out, expected):
            with self.subTest(id=row["id"]):
                if isinstance(cell_value, str):
                    self.assertTrue(row["id"].startswith("bad-"))
                    self.assertEqual(result["error_text"], cell_value)
                else:
                    self.assertEqual(result["error_text"], "")
                    self.assertEqual([float(result[k]) for k in FIGURES], [v[0] for v in cell_value])


class NoCluster(unittest.TestCase):
    def test_a_scheduler_that_is_not_there(self):
        with scratch() as d:
            write_book(d / "book.csv", mixed_book(2, "8;24;20"))
            with socket.socket() as s:  # a port nobody listens on while the test runs
                s.bind(("127.0.0.1", 0))
                address = "tcp://127.0.0.1:%d" % s.getsockname()[1]
                done = run_book(d / "book.csv", "-o", d / "out.csv", "--scheduler", address,
                                environment={"DASK_DISTRIBUTED__COMM__TIMEOUTS__CONNECT": "2s"})
            self.assertEqual(done.returncode, 2, done.stderr)
            self.assertIn("cannot reach the Dask scheduler %s" % address, done.stderr)
            self.assertNotIn("Traceback", done.stderr)
            # The output was checked, and its header written, before the cluster was asked.
            self.assertEqual((d / "out.csv").read_text(), "id,price,delta,gamma,vega,theta,error,error_text\n")


class AWorkerDiesMidRun(unittest.TestCase):
    def test_no_row_is_lost(self):
        rows = mixed_book(48, "20;60;100")
        with scratch() as d, local_cluster(2) as (cluster, client):
            write_book(d / "book.csv", rows)
            pids = client.run(os.getpid)
            book = start_book(d / "book.csv", "-o", d / "there.csv", "--quiet", "--scheduler",
                              cluster.scheduler_address)
            try:
                victim = None
                while victim is None and book.poll() is None:
                    busy = [w for w, keys in client.processing().items() if keys]
                    if busy:
                        victim = busy[0]
                    time.sleep(0.02)
                self.assertIsNotNone(victim, "the book ended before a worker could be killed: make it longer")
                os.kill(pids[victim], signal.SIGKILL)
                self.assertIsNone(book.poll(), "the book ended as the worker was killed: make it longer")
                _, errors = book.communicate(timeout=300)
            finally:
                if book.poll() is None:
                    book.kill()
                    book.communicate()
            self.assertEqual(book.returncode, 0, errors)
            self.assertNotIn(pids[victim], client.run(os.getpid).values())
            here = run_book(d / "book.csv", "-o", d / "here.csv", "--quiet")
            self.assertEqual(here.returncode, 0, here.stderr)
            self.assertEqual((d / "there.csv").read_text(), (d / "here.csv").read_text())
            self.assertEqual(len(read_results(d / "there.csv")), 48)


class TheClusterGoesMidRun(unittest.TestCase):
    """A scheduler or a worker pool that is lost is not a fault of the trades: the
    book stops with its own status and message, after writing the rows priced, and
    no row blames the cluster."""

    def test_the_rows_priced_are_written_and_the_book_fails(self):
        rows = mixed_book(60, "24;72;150")
        cases = [("the scheduler", lambda scheduler, workers: [scheduler], "lost the Dask scheduler"),
                 ("every worker", lambda scheduler, workers: workers, "has had no workers for")]
        # Dask's connect timeout bounds how long the book waits for the cluster to come back.
        quick = {"DASK_DISTRIBUTED__COMM__TIMEOUTS__CONNECT": "3s"}
        with scratch() as d:
            write_book(d / "book.csv", rows)
            here = run_book(d / "book.csv", "-o", d / "here.csv", "--quiet")
            self.assertEqual(here.returncode, 0, here.stderr)
            alone = {r["id"]: r for r in read_results(d / "here.csv")}
            for name, victims, message in cases:
                with self.subTest(killed=name), dask_processes(2) as (address, scheduler, workers):
                    out = d / ("there-%s.csv" % name.replace(" ", "-"))
                    book = start_book(d / "book.csv", "-o", out, "--scheduler", address, environment=quick)
                    try:
                        wait_for_rows(book, out, 5)
                        for process in victims(scheduler, workers):
                            process.send_signal(signal.SIGKILL)
                        _, errors = book.communicate(timeout=120)
                    finally:
                        if book.poll() is None:
                            book.kill()
                            book.communicate()
                    self.assertEqual(book.returncode, 3, errors)
                    self.assertIn(message, errors)
                    self.assertNotIn("Traceback", errors)
                    written = read_results(out)
                    self.assertIn("; %d of the 60 rows are written to %s, in the book's order; the other %d are "
                                  "left out" % (len(written), out, 60 - len(written)), errors)
                    self.assertGreaterEqual(len(written), 5)
                    self.assertLess(len(written), 60, "the book ended before the cluster went: make it longer")
                    ids = [r["id"] for r in rows]
                    self.assertEqual([r["id"] for r in written], sorted((r["id"] for r in written), key=ids.index))
                    for row in written:
                        self.assertEqual(row, alone[row["id"]])


class ATradeThatKillsItsWorkers(unittest.TestCase):
    def test_only_that_trade_fails(self):
        import dask
        import distributed  # noqa: F401 (its settings must be in dask's before they are changed below)
        from brantel import execution, trades
        rows = mixed_book(12, "8;24;20")
        book = [trades.make_trade(r) for r in rows]
        book[5] = dict(book[5], product=ProcessEndingName())
        # One retry after a death instead of three, to keep the test short.
        with dask.config.set({"distributed.scheduler.allowed-failures": 1}), local_cluster(2) as (cluster, client):
            there = execution.price_on_cluster(client, book)
        here = execution.price_in_process(book[:5] + book[6:], 2)
        self.assertEqual(there[5]["error_text"], "the worker processes pricing it died, on every try")
        self.assertEqual(there[:5] + there[6:], here)
        self.assertEqual(sum(1 for r in here if r["error_text"]), 1)  # the bad- row of mixed_book


if __name__ == "__main__":
    unittest.main()
