"""A book of trades as a pandas DataFrame, priced as python3 -m brantel.book prices a CSV book."""

import math
import numbers
import os

from . import execution, trades


def _cell_text(value):
    """A DataFrame's cell as the book's CSV would hold it: empty for None or NaN, a number written to
    round-trip, a text stripped as the book strips its cells."""
    if value is None:
        return ""
    if isinstance(value, str):
        return value.strip()
    if isinstance(value, bool) or not isinstance(value, numbers.Real):
        try:
            import pandas
            if pandas.isna(value):
                return ""
        except (TypeError, ValueError):
            pass
        return str(value).strip()
    if isinstance(value, numbers.Integral):
        return str(int(value))
    value = float(value)
    return "" if math.isnan(value) else repr(value)


def _risk_figures():
    """brantel.risk's columns for a trade, when it provides them: (columns, figures(trade) -> dict)."""
    from . import risk
    columns = getattr(risk, "BOOK_COLUMNS", None)
    figures = getattr(risk, "book_figures", None)
    if columns is None or figures is None:
        raise NotImplementedError("risk=True: this build of brantel has no risk columns for a book yet")
    return tuple(columns), figures


def price_frame(df, threads=None, client=None, risk=False, folder=None):
    """Prices each row of a DataFrame of trades as python3 -m brantel.book prices a CSV book's rows.

    df       the book: the columns of the CSV book (id, product, spot, rate,
             dividend, maturity, kappa, theta, sigma, rho, v0, call_put,
             strike, lower, upper, rebate; optionally accuracy, method,
             curve, dividends, monitoring, exercise, jump_intensity,
             jump_mean, jump_vol, pieces), in any case, in any order; a cell
             holds a number, a text as the CSV book writes it (a grid
             "40;120;100", dates "0.25;0.5"), or None/NaN for an empty cell
    threads  in this process: the threads that price (None: all cores)
    client   a dask.distributed Client: price on its cluster's workers
             instead (they need brantel importable)
    risk     add the columns of brantel.risk's sensitivities
    folder   where a row's curve file is found (default: the current folder)

    Returns a DataFrame with the input's index, one row per input row in its
    order, and the columns id, price, delta, gamma, vega, theta, error and
    error_text: empty for a priced row, else the text of what is wrong with
    it (a cell that cannot be read, a pricing refused), its figures NaN. A
    bad row never raises; a frame without a needed column raises ValueError,
    a cluster that fails execution.ClusterError.
    """
    import pandas
    if not isinstance(df, pandas.DataFrame):
        raise TypeError("price_frame needs a pandas DataFrame, not %s" % type(df).__name__)
    if threads is not None and client is not None:
        raise ValueError("give threads (this process) or client (a Dask cluster), not both")
    if threads is not None and (isinstance(threads, bool) or not isinstance(threads, numbers.Integral) or threads < 1):
        raise ValueError("threads must be a whole number of at least 1, not %r" % (threads,))
    header = [str(c) for c in df.columns]
    try:
        wanted = trades._columns("the DataFrame", header)
    except trades.BookError as e:
        raise ValueError(str(e)) from None
    columns = list(trades.result_columns(False))
    figures_of = None
    if risk:
        risk_columns, figures_of = _risk_figures()
        columns = columns[:-1] + [c for c in risk_columns if c not in columns] + columns[-1:]
    folder = os.fspath(folder) if folder is not None else os.getcwd()
    curve_files = {}
    ids = df.iloc[:, wanted["id"]].tolist()

    def work():
        for k, cells in enumerate(df.itertuples(index=False, name=None)):
            row = {c: _cell_text(cells[j]) for c, j in wanted.items()}
            out = {"id": ids[k]}
            try:
                trade = trades.make_trade(row, folder, curve_files)
            except trades.RowError as e:
                out["error_text"] = str(e)
                yield out, None
                continue
            if figures_of is not None:
                trade["risk"] = True
            yield out, trade

    results = [None] * len(df)

    def deliver(k, row):
        results[k] = row

    pool = execution.ClusterPool(client, client.scheduler.address) if client is not None else \
        execution.ThreadPool(threads or execution.available_cores())
    try:
        execution.price_stream(work(), len(df), pool, deliver)
    except BaseException:
        pool.close(abandon=True)
        raise
    pool.close(abandon=False)
    frame = pandas.DataFrame([[r.get(c, math.nan) for c in columns] for r in results], columns=columns)
    frame.index = df.index
    frame["error_text"] = frame["error_text"].fillna("")
    return frame
