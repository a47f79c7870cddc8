#!/usr/bin/python3
"""Assembles tests/data/bates-references.csv from bates-fd*.json (ql_bates_ladders.py, one file a
run) and bates-mc*.csv (the bates-references program, one file a run). Run from the folder holding
them: /usr/bin/python3 assemble_bates.py OUT.csv"""
import csv
import glob
import math
import os
import sys

sys.dont_write_bytecode = True  # no __pycache__ beside the scripts
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from assemble import HEADER as BASE_HEADER, extrapolate, num, times  # noqa: E402

HEADER = BASE_HEADER + ["jump_intensity", "jump_mean", "jump_vol"]
HESTON = dict(spot=100, rate=0.05, dividend=0, maturity=1, kappa=2, theta=0.04, sigma=0.3, rho=-0.7, v0=0.04)
JUMPS = {"j1": (0.5, -0.2, 0.3), "j2": (1.0, -0.1, 0.1), "j3": (0.2, -0.3, 0.4)}


def row(jumps="j1", **kw):
    r = {k: "" for k in HEADER}
    r.update(lower=0, rebate=0, call_put=0, strike=100)
    r.update(HESTON)
    lam, nu, delta = JUMPS[jumps]
    r.update(jump_intensity=lam, jump_mean=nu, jump_vol=delta)
    r.update(kw)
    return r


def grids(rungs):
    return "%s..%s" % ("x".join(map(str, rungs[0]["grid"])), "x".join(map(str, rungs[-1]["grid"])))


def fd_rows(t, eu_check):
    out = []
    mesh = t["_mesh"]
    for cid, call in [("ql-bates-european-put", 0), ("ql-bates-european-call", 1)]:
        text = "QL BatesEngine (1e-14)"
        if not call:
            text += "; check: " + eu_check
        out.append(row(id=cid, product="Vanilla", call_put=call, reference=t[cid]["analytic"], uncertainty=1e-9,
                       method=text))
    for cid, c in ((k, v["case"]) for k, v in t.items() if not k.startswith("_") and "early" in v):
        early = [r["value"] for r in t[cid]["early"]]
        eu_rungs = t[c["european_of"] or cid]["european"]
        assert [r["grid"] for r in eu_rungs] == [r["grid"] for r in t[cid]["early"]]
        eu = [r["value"] for r in eu_rungs]
        formula = t[cid]["analytic"]
        pv, pu, ptext = extrapolate([a - e for a, e in zip(early, eu)])
        ev, eu_unc, etext = extrapolate(eu)
        dv, du, dtext = extrapolate(early)
        # Whatever keeps the FD European's limit off the formula may not cancel in the premium: all of it is added.
        eu_bias = abs(ev - formula)
        value = formula + pv
        unc = pu + eu_bias
        bermudan = isinstance(c["exercise"], list)
        method = ("QL FdmBatesOp (Hundsdorfer, %d Gauss-Hermite jump nodes, log-spot mesh to the %.0e quantile "
                  "x %.0f) ladder (t, x, v) %s; early-exercise premium over the European on the same grids %.7f +- "
                  "%.1e (%s) + QL BatesEngine European %.10f; + the FD European's extrapolated distance from the "
                  "formula %.1e (%.7f, %s); direct extrapolation %.7f +- %.1e (%s); %.0f s for the finest rung" % (
                      mesh["jump_nodes"], mesh["eps"], mesh["scale"], grids(t[cid]["early"]), pv, pu, ptext,
                      formula, eu_bias, ev, etext, dv, du, dtext, t[cid]["early"][-1]["seconds"]))
        out.append(row(jumps=c["jumps"], id=cid, product="Bermudan" if bermudan else "American", strike=c["strike"],
                       maturity=c["maturity"], dividend=c["div"], exercise=times(c["exercise"]) if bermudan else "",
                       reference=value, uncertainty=unc, method=method))
    return out


MC_SPECS = {
    # id: product, call_put, strike, lower, upper, monitoring (0 = all the time)
    "mc-bates-dop-100-90-n12": ("Barrier", 0, 100, 90, "", 12),
    "mc-bates-dop-110-85-n12": ("Barrier", 0, 110, 85, "", 12),
    "mc-bates-doc-100-90-n52": ("Barrier", 1, 100, 90, "", 52),
    "mc-bates-uoc-100-120-n52": ("Barrier", 1, 100, 0, 120, 52),
    "mc-bates-dnt-80-120-n52": ("DNT", 1, 100, 80, 120, 52),
    "mc-bates-touch-110-n52": ("Touch", 1, 100, 0, 110, 52),
    "mc-bates-doc-100-90-continuous": ("Barrier", 1, 100, 90, "", 0),
    "mc-bates-uoc-100-120-continuous": ("Barrier", 1, 100, 0, 120, 0),
}


MC_TEXT = ("QE MC (martingale-corrected) with compound-Poisson lognormal jumps (exact count a step, drift "
           "compensated), controls vanilla (QL BatesEngine %.6f) and forward; ")


def continuous(r1, r2):
    """Watched all the time: two runs on other paths, fine steps h and h/2 (each with its own half-steps level).
    The step's bias f - c at both gives its order; each run's fine level extrapolated at that order, the two
    averaged by their variances; uncertainty: 2 SE (no credit for the levels' correlation) + the runs'
    disagreement + the change in the finer run's extrapolation were the order 1 (the order is itself noisy)."""
    f1, d1, s1, sd1 = (float(r1[k]) for k in ("value", "step_change", "standard_error", "step_change_se"))
    f2, d2, s2, sd2 = (float(r2[k]) for k in ("value", "step_change", "standard_error", "step_change_se"))
    if d1 * d2 <= 0 or abs(d2) >= abs(d1):
        return None
    order = math.log2(d1 / d2)
    g = 1.0 / (2 ** order - 1)
    e1, e2 = f1 + g * d1, f2 + g * d2
    u1, u2 = s1 + g * sd1, s2 + g * sd2
    w1, w2 = 1 / u1 ** 2, 1 / u2 ** 2
    value = (w1 * e1 + w2 * e2) / (w1 + w2)
    se = (w1 + w2) ** -0.5
    order_doubt = abs(e2 - (f2 + d2))
    unc = 2 * se + abs(e1 - e2) + order_doubt
    text = ("Brownian-bridge survival on the diffusive path, sampled on its bridge at each jump's uniform time, "
            "each landing checked; run 1: %s paths, %s fine steps %.5f (SE %.1e), fine - half the steps %.2e "
            "(SE %.1e), %.0f s; run 2 (other paths): %s paths, %s fine steps %.5f (SE %.1e), fine - half %.2e "
            "(SE %.1e), %.0f s; observed order %.2f; extrapolated %.5f and %.5f, combined; 2 SE %.1e + their "
            "difference %.1e + run 2's extrapolation at order 1 less at the observed order %.1e; on %s threads" % (
                r1["paths"], r1["fine_steps"], f1, s1, d1, sd1, float(r1["seconds"]), r2["paths"], r2["fine_steps"],
                f2, s2, d2, sd2, float(r2["seconds"]), order, e1, e2, 2 * se, abs(e1 - e2), order_doubt,
                r1["threads"]))
    return value, unc, text


def mc_rows(mc, eu_check):
    out = []
    for cid, (product, cp, k, lo, hi, n) in MC_SPECS.items():
        if cid not in mc:
            continue
        r = mc[cid]
        head = MC_TEXT % float(r["control_vanilla"])
        if n:
            value, se = float(r["value"]), float(r["standard_error"])
            change, change_se = float(r["step_change"]), float(r["step_change_se"])
            unc = 2 * se + abs(change)
            method = head + ("%s paths, %s fine steps (every date on a step); 2 SE %.1e + |fine - half the steps| "
                             "%.1e (its SE %.1e); %.0f s on %s threads" % (
                                 r["paths"], r["fine_steps"], 2 * se, abs(change), change_se, float(r["seconds"]),
                                 r["threads"]))
        else:
            if cid + "-x2" not in mc:
                print("skipped %s: no run with twice the steps" % cid)
                continue
            got = continuous(r, mc[cid + "-x2"])
            if got is None:
                print("skipped %s: the step's bias does not shrink" % cid)
                continue
            value, unc, text = got
            method = head + text
        out.append(row(id=cid, product=product, call_put=cp, strike=k, lower=lo, upper=hi,
                       monitoring=n if n else "", reference=value, uncertainty=unc,
                       method=method + "; setup check: " + eu_check))
    return out


def main():
    import json
    t = {}
    for path in sorted(glob.glob("bates-fd*.json")):
        part = json.load(open(path))
        assert t.get("_mesh", part["_mesh"]) == part["_mesh"]
        t.update(part)
    mc = {}
    for path in sorted(glob.glob("bates-mc*.csv")):
        mc.update({r["id"]: r for r in csv.DictReader(open(path))})
    e = mc["mc-bates-european-put-100"]
    ev, ese = float(e["value"]), float(e["standard_error"])
    formula = t["ql-bates-european-put"]["analytic"]
    eu_check = ("the same Monte Carlo on the European put K 100 (forward control only) %s paths %.5f +- %.1e "
                "(2 SE) against QL BatesEngine %.5f: %.1f SE apart" % (e["paths"], ev, 2 * ese, formula,
                                                                         abs(ev - formula) / ese))
    rows = fd_rows(t, eu_check) + mc_rows(mc, eu_check)
    with open(sys.argv[1], "w", newline="") as f:
        w = csv.DictWriter(f, fieldnames=HEADER, lineterminator="\n")
        w.writeheader()
        for r in rows:
            r = {k: num(v) for k, v in r.items()}
            r["reference"] = repr(float(r["reference"]))
            r["uncertainty"] = "%.2g" % float(r["uncertainty"])
            w.writerow(r)
    print("%d rows -> %s" % (len(rows), sys.argv[1]))


if __name__ == "__main__":
    main()
