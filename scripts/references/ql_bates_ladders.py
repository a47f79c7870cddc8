#!/usr/bin/python3
"""QuantLib's finite-difference Bates operator (FdmBatesOp, Hundsdorfer scheme,
Fdm2DimSolver) on refined grids for the American and Bermudan puts under
Bates's model, each with the European on the same grids (the early-exercise
premium's reference), and BatesEngine's Europeans.

The solver is assembled here rather than through FdBatesVanillaEngine: that
engine's log-spot mesh spans Heston's spread only, and its jump integral's 12
Gauss-Hermite nodes then reach past the mesh; its European tends to a limit
off the formula by up to 3e-3 on these models. Here the mesh spans a 1e-8
quantile widened 4 times and the integral takes 64 nodes: with 24 the
American K 100 put's premium sat 1.1e-3 high on a (200, 400, 50) grid (64, 96
and 128 nodes agree to 3e-5).

Times: Actual360, every date t*360 days from the reference date (0.25, 0.5, 1
are exact year fractions). Run: /usr/bin/python3 ql_bates_ladders.py out.json [id,...]
(the ids' cases only, their Europeans included); 4 processes.
"""
import json
import math
import sys
import time
from multiprocessing import Pool

import QuantLib as ql

TODAY = ql.Date(2, ql.January, 2024)
DC = ql.Actual360()
HESTON = dict(spot=100.0, rate=0.05, kappa=2.0, theta=0.04, sigma=0.3, rho=-0.7, v0=0.04)
# jump intensity, mean log-jump, log-jump vol
JUMPS = {"j1": (0.5, -0.2, 0.3), "j2": (1.0, -0.1, 0.1), "j3": (0.2, -0.3, 0.4)}
# Twice as many time steps as log-spot nodes, as for the Heston puts.
LADDER = [(100, 50, 25), (200, 100, 50), (400, 200, 100), (800, 400, 200)]
MESH_EPS, MESH_SCALE, JUMP_NODES = 1e-8, 4.0, 64


def date_at(t):
    days = t * 360.0
    assert abs(days - round(days)) < 1e-9, t
    return TODAY + int(round(days))


def curves(div):
    ql.Settings.instance().evaluationDate = TODAY
    r = ql.YieldTermStructureHandle(ql.FlatForward(TODAY, HESTON["rate"], DC, ql.Continuous))
    q = ql.YieldTermStructureHandle(ql.FlatForward(TODAY, div, DC, ql.Continuous))
    return r, q, ql.QuoteHandle(ql.SimpleQuote(HESTON["spot"]))


def bates_process(jumps, div):
    r, q, s = curves(div)
    m = HESTON
    lam, nu, delta = JUMPS[jumps]
    return ql.BatesProcess(r, q, s, m["v0"], m["kappa"], m["theta"], m["sigma"], m["rho"], lam, nu, delta), r, q, s


def exercise_of(case, kind):
    mat = date_at(case["maturity"])
    if kind == "European":
        return ql.EuropeanExercise(mat)
    if kind == "American":
        return ql.AmericanExercise(TODAY, mat)
    return ql.BermudanExercise([date_at(t) for t in kind])


def fd_price(case, kind, grid):
    """The put by FdmBatesOp on a log-spot x variance mesh, as FdBatesVanillaEngine builds it but wider."""
    tg, xg, vg = grid
    process, r, q, s = bates_process(case["jumps"], case["div"])
    t_mat = DC.yearFraction(TODAY, date_at(case["maturity"]))
    k = case["strike"]
    vm = ql.FdmHestonVarianceMesher(vg, process, t_mat, max(5, tg // 50))
    helper = ql.GeneralizedBlackScholesProcess(
        s, q, r, ql.BlackVolTermStructureHandle(ql.BlackConstantVol(TODAY, ql.NullCalendar(), vm.volaEstimate(), DC)))
    xm = ql.FdmBlackScholesMesher(xg, helper, t_mat, k, ql.nullDouble(), ql.nullDouble(), MESH_EPS, MESH_SCALE,
                                  (k, 0.1))
    mesher = ql.FdmMesherComposite(xm, vm)
    calc = ql.FdmLogInnerValue(ql.PlainVanillaPayoff(ql.Option.Put, k), mesher, 0)
    conditions = ql.FdmStepConditionComposite.vanillaComposite(ql.DividendSchedule(), exercise_of(case, kind),
                                                               mesher, calc, TODAY, DC)
    bcs = ql.FdmBoundaryConditionSet()
    desc = ql.FdmSolverDesc(mesher, bcs, conditions, calc, t_mat, tg, 0)
    op = ql.FdmBatesOp(mesher, process, bcs, JUMP_NODES)
    solver = ql.Fdm2DimSolver(desc, ql.FdmSchemeDesc.Hundsdorfer(), op)
    return solver.interpolateAt(math.log(HESTON["spot"]), HESTON["v0"])


def price(job):
    case, kind, grid = job
    start = time.time()
    value = fd_price(case, kind, grid)
    return case["id"], "european" if kind == "European" else "early", grid, value, time.time() - start


def analytic_european(case, call=False):
    assert DC.yearFraction(TODAY, date_at(case["maturity"])) == case["maturity"]
    process = bates_process(case["jumps"], case["div"])[0]
    opt = ql.VanillaOption(ql.PlainVanillaPayoff(ql.Option.Call if call else ql.Option.Put, case["strike"]),
                           exercise_of(case, "European"))
    opt.setPricingEngine(ql.BatesEngine(ql.BatesModel(process), 1e-14, 100000))
    return opt.NPV()


def case(cid, jumps, strike, maturity, exercise, div=0.0, european_of=None):
    return dict(id=cid, jumps=jumps, strike=strike, maturity=maturity, exercise=exercise, div=div,
                european_of=european_of)


CASES = [
    case("ql-bates-american-put-90", "j1", 90.0, 1.0, "American"),
    case("ql-bates-american-put-100", "j1", 100.0, 1.0, "American"),
    case("ql-bates-american-put-110", "j1", 110.0, 1.0, "American"),
    case("ql-bates-american-put-100-t05", "j2", 100.0, 0.5, "American"),
    case("ql-bates-american-put-100-q02", "j3", 100.0, 1.0, "American", div=0.02),
    # the K 100 American's European serves
    case("ql-bates-bermudan-put-quarterly", "j1", 100.0, 1.0, [0.25, 0.5, 0.75, 1.0],
         european_of="ql-bates-american-put-100"),
]
EUROPEAN = case("ql-bates-european", "j1", 100.0, 1.0, "European")


def main():
    out = sys.argv[1]
    chosen = [c for c in CASES if len(sys.argv) < 3 or c["id"] in sys.argv[2].split(",")]
    jobs = []
    for g in reversed(LADDER):  # the finest first, so the pool ends evenly
        for c in chosen:
            jobs.append((c, c["exercise"], g))
            if not c["european_of"]:
                jobs.append((c, "European", g))
    start = time.time()
    with Pool(4) as pool:
        results = pool.map(price, jobs, chunksize=1)
    table = {c["id"]: {"case": c, "early": [], "european": []} for c in chosen}
    for cid, kind, grid, value, secs in results:
        table[cid][kind].append(dict(grid=list(grid), value=value, seconds=secs))
    for c in chosen:
        for kind in ("early", "european"):
            table[c["id"]][kind].sort(key=lambda r: r["grid"][1])
        table[c["id"]]["analytic"] = analytic_european(c)
    table["ql-bates-european-put"] = {"case": EUROPEAN, "analytic": analytic_european(EUROPEAN)}
    table["ql-bates-european-call"] = {"case": EUROPEAN, "analytic": analytic_european(EUROPEAN, call=True)}
    table["_seconds"] = time.time() - start
    table["_mesh"] = dict(eps=MESH_EPS, scale=MESH_SCALE, jump_nodes=JUMP_NODES)
    with open(out, "w") as f:
        json.dump(table, f, indent=1)
    for c in chosen:
        t = table[c["id"]]
        print(c["id"], ["%.7f %.0fs" % (a["value"], a["seconds"]) for a in t["early"]],
              ["%.7f" % e["value"] for e in t["european"]], "%.10f" % t["analytic"])
    print("european put %.12f call %.12f" % (table["ql-bates-european-put"]["analytic"],
                                             table["ql-bates-european-call"]["analytic"]))
    print("wall %.0f s" % table["_seconds"])


if __name__ == "__main__":
    main()
