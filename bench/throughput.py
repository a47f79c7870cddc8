#!/usr/bin/python3
"""Throughput of X_BrantelPrice cells through xlhost at several thread counts.

Writes a formulas file of CELLS cells (mostly vanilla options at the default
accuracy, some double knock-outs and no-touches, strikes, spots and maturities
varied a little so no two cells are alike), evaluates it with
`xlhost --json --strict --threads N --formulas FILE ADDIN` for each N, and
writes throughput.csv and a section "Throughput through the host" into price.md
of the output directory (replacing an earlier one); the median of a few runs
at each N counts. Every run must return the same six finite numbers per cell
as the first, bit for bit.
"""
import argparse
import json
import math
import os
import subprocess
import sys
import tempfile
import time

SECTION = "## Throughput through the host"

STANDARD = "100;0.05;0;1;2;0.04;0.3;-0.7;0.04"


def model(spot, maturity):
    return f"{spot:g};0.05;0;{maturity:g};2;0.04;0.3;-0.7;0.04"


def cells(count):
    """The formulas, deterministic: one barrier cell in ten (knock-out and
    no-touch alternately), the rest vanilla calls and puts."""
    formulas = []
    for k in range(count):
        spot = 95 + (k * 7) % 11  # 95..105
        maturity = 0.5 + ((k * 3) % 11) / 10  # 0.5..1.5
        strike = 90 + ((k * 37) % 201) / 10  # 90..110 by 0.1: no two cells alike below 4,422
        if k % 10 == 9:
            lower = 78 + (k // 10) % 5  # 78..82
            upper = 118 + (k // 10) % 7  # 118..124
            if (k // 10) % 2 == 0:
                formulas.append(f'=X_BrantelPrice("Barrier",{{{model(spot, maturity)}}},,1,{strike:g},{lower},{upper},0)')
            else:
                formulas.append(f'=X_BrantelPrice("DNT",{{{model(spot, maturity)}}},,1,100,{lower},{upper},0)')
        else:
            call_put = k % 2
            # The scheme, whose throughput this measures; the formula would take microseconds.
            formulas.append(f'=X_BrantelPrice("Vanilla",{{{model(spot, maturity)}}},,{call_put},{strike:g},0,0,0,"pde")')
    return formulas


def numbers(value):
    """The numbers of a JSON result value, in order."""
    if isinstance(value, bool):
        return []
    if isinstance(value, (int, float)):
        return [float(value)]
    if isinstance(value, list):
        return [x for v in value for x in numbers(v)]
    if isinstance(value, dict):
        if value.get("type") == "number":
            return [float(value["value"])]
        if value.get("type") in ("text", "error", "bool", "missing", "blank"):
            raise ValueError(f"a result cell is {value.get('type')}: {value.get('value')}")
        return numbers(value.get("values", []))
    raise ValueError(f"unexpected JSON value {value!r}")


def results(stdout, count):
    """Six numbers per formula, by formula index, from xlhost's JSON lines."""
    by_index = {}
    seconds = 0.0
    for line in stdout.splitlines():
        line = line.strip()
        if not line.startswith("{"):
            continue
        record = json.loads(line)
        if "index" not in record:
            continue
        values = numbers({k: v for k, v in record.items() if k not in ("index", "formula", "seconds")})
        if len(values) != 6 or not all(math.isfinite(x) for x in values):
            raise ValueError(f"formula {record['index']} gave {values}")
        by_index[record["index"]] = values
        seconds += float(record.get("seconds", 0))
    if sorted(by_index) != list(range(1, count + 1)):
        raise ValueError(f"{len(by_index)} results for {count} formulas")
    return by_index, seconds


def load():
    return "{:.2f} {:.2f} {:.2f}".format(*os.getloadavg())


def run(xlhost, addin, path, threads, count):
    before = load()
    start = time.perf_counter()
    done = subprocess.run([xlhost, "--json", "--strict", "--threads", str(threads), "--formulas", path, addin],
                          capture_output=True, text=True, check=False, env=dict(os.environ, OMP_NUM_THREADS="1"))
    wall = time.perf_counter() - start
    if done.returncode != 0:
        sys.exit(f"xlhost --threads {threads} failed ({done.returncode}): {done.stderr[-2000:]}")
    by_index, cell_seconds = results(done.stdout, count)
    return {"threads": threads, "wall": wall, "cell_seconds": cell_seconds, "load_before": before,
            "load_after": load(), "results": by_index}


def write_section(markdown, rows, count, vanilla, stamp, repeats):
    base = rows[0]["wall"]
    lines = [SECTION, "",
             f"{count} X_BrantelPrice cells ({vanilla} vanilla calls and puts by the scheme (\"pde\") at the default accuracy, "
             f"{count - vanilla} double knock-out calls and no-touches with barriers 78-82 and 118-124; spot "
             f"95-105, strike 90-110, maturity 0.5-1.5 years) in one formulas file, `xlhost --json --strict "
             f"--threads N --formulas FILE brantel.so`, wall time of the whole xlhost process (loading the add-in "
             f"included), median of {repeats} runs at each N with their range. Every run returned the same six "
             f"numbers per cell as the first one-thread run, bit for bit. Run {stamp} on a machine of "
             f"{os.cpu_count()} cores shared with other developers: the load average (1, 5, 15 minutes) before the "
             f"first and after the last run at each N is beside it.", "",
             "| threads | wall time (median) | range | cells per second | speed-up | per thread | "
             "sum of the cells' own times | load before | load after |",
             "|---|---|---|---|---|---|---|---|---|"]
    for r in rows:
        speed_up = base / r["wall"]
        lines.append(f"| {r['threads']} | {r['wall']:.2f} s | {r['wall_min']:.2f}-{r['wall_max']:.2f} s | "
                     f"{count / r['wall']:.1f} | {speed_up:.2f} | {speed_up / r['threads']:.2f} | "
                     f"{r['cell_seconds']:.1f} s | {r['load_before']} | {r['load_after']} |")
    section = "\n".join(lines) + "\n"
    text = open(markdown).read() if os.path.exists(markdown) else ""
    start = text.find(SECTION)
    if start >= 0:
        end = text.find("\n## ", start + len(SECTION))
        text = text[:start] + section + (text[end + 1:] if end >= 0 else "")
    else:
        text = (text.rstrip("\n") + "\n\n" if text else "") + section
    with open(markdown, "w") as out:
        out.write(text)


def median_run(runs):
    """The run of median wall time, with the range of all."""
    ordered = sorted(runs, key=lambda r: r["wall"])
    middle = dict(ordered[len(ordered) // 2])
    middle.update(wall_min=ordered[0]["wall"], wall_max=ordered[-1]["wall"], load_before=runs[0]["load_before"],
                  load_after=runs[-1]["load_after"], runs=len(runs))
    return middle


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--xlhost", default="build/bin/xlhost")
    parser.add_argument("--addin", default="build/bin/brantel.so")
    parser.add_argument("--cells", type=int, default=1000)
    parser.add_argument("--threads", default=f"1,2,4,{os.cpu_count()}",
                        help="thread counts, comma-separated; the first is the base of the speed-up")
    parser.add_argument("--repeat", type=int, default=3, help="runs at each thread count (the median counts)")
    parser.add_argument("--out", default="bench/results")
    parser.add_argument("--quick", action="store_true", help="100 cells, one run each")
    a = parser.parse_args()
    count = 100 if a.quick else a.cells
    repeats = 1 if a.quick else a.repeat
    threads = [int(t) for t in a.threads.split(",")]
    os.makedirs(a.out, exist_ok=True)
    formulas = cells(count)
    # The cells are the same in every run: they need not be kept.
    with tempfile.NamedTemporaryFile("w", prefix="throughput-", suffix=".txt", delete=False) as out:
        out.write("# X_BrantelPrice cells of bench/throughput.py\n" + "\n".join(formulas) + "\n")
        path = out.name
    stamp = time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime())
    rows = []
    first = None
    for n in threads:
        runs = []
        for _ in range(repeats):
            r = run(a.xlhost, a.addin, path, n, count)
            print(f"{n} threads: {r['wall']:.2f} s, {count / r['wall']:.1f} cells/s, load {r['load_before']} -> "
                  f"{r['load_after']}", file=sys.stderr, flush=True)
            if first is None:
                first = r["results"]
            elif r["results"] != first:
                sys.exit(f"the results with {n} threads differ from those of the first run")
            runs.append(r)
        rows.append(median_run(runs))
    os.unlink(path)
    with open(os.path.join(a.out, "throughput.csv"), "w") as out:
        out.write("threads,cells,runs,wall_seconds,wall_min,wall_max,cells_per_second,speed_up,cell_seconds,"
                  "load_before,load_after\n")
        for r in rows:
            out.write(f"{r['threads']},{count},{r['runs']},{r['wall']:.4f},{r['wall_min']:.4f},{r['wall_max']:.4f},"
                      f"{count / r['wall']:.3f},{rows[0]['wall'] / r['wall']:.4f},{r['cell_seconds']:.4f},"
                      f"{r['load_before']},{r['load_after']}\n")
    vanilla = sum(1 for f in formulas if '"Vanilla"' in f)
    write_section(os.path.join(a.out, "price.md"), rows, count, vanilla, stamp, repeats)
    print(f"wrote {a.out}/throughput.csv and the throughput section of {a.out}/price.md", file=sys.stderr)


if __name__ == "__main__":
    main()
