// Accuracy and speed of our pricer against QuantLib's finite-difference Heston
// engines on the same machine in the same run. Writes bench.csv,
// time_to_error.csv and bench.md into the output directory.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchCases.h"
#include "Convergence.h"
#include "OurEngine.h"
#include "QuantLibEngines.h"
#include "Report.h"

using namespace bench;

namespace {

struct Options {
  bool quick = false;
  std::string out = "bench/results";
  std::string filter;
  double budget = 3.0;  // seconds of repeated runs per point
  int runs = 5;  // at most this many runs per point
  bool single = false;  // one pricing of one case, for profiling
  std::size_t singleCase = 0;
  OurGrid singleGrid{40, 120, 100};
  int solver = 0;
};

std::string ourGridText(const OurGrid& g) {
  return std::to_string(g.variance) + "x" + std::to_string(g.logSpot) + "x" + std::to_string(g.time);
}

std::string peerGridText(const PeerGrid& g) {
  return std::to_string(g.x) + "x" + std::to_string(g.v) + "x" + std::to_string(g.t);
}

std::string fixed(const char* pattern, double x) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, pattern, x);
  return buffer;
}

[[noreturn]] void usage() {
  std::fprintf(stderr,
               "usage: brantel_bench [--quick] [--out DIR] [--filter TEXT] [--budget SECONDS] [--runs N]\n"
               "       brantel_bench --single CASE V X T [SOLVER]   (one pricing, for profiling)\n");
  std::exit(2);
}

Options parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) {
        usage();
      }
      return argv[++i];
    };
    if (a == "--quick") {
      o.quick = true;
    } else if (a == "--out") {
      o.out = next();
    } else if (a == "--filter") {
      o.filter = next();
    } else if (a == "--budget") {
      o.budget = std::stod(next());
    } else if (a == "--runs") {
      o.runs = std::stoi(next());
    } else if (a == "--single") {
      o.single = true;
      o.singleCase = std::stoul(next());
      o.singleGrid.variance = std::stoi(next());
      o.singleGrid.logSpot = std::stoi(next());
      o.singleGrid.time = std::stoi(next());
      if (i + 1 < argc) {
        o.solver = std::stoi(next());
      }
    } else {
      usage();
    }
  }
  return o;
}

int runSingle(const Options& o) {
  const std::vector<BenchCase> cases = benchCases();
  if (o.singleCase >= cases.size()) {
    for (std::size_t k = 0; k < cases.size(); ++k) {
      std::fprintf(stderr, "%zu: %s\n", k, cases[k].label.c_str());
    }
    return 2;
  }
  const OurRun r = runOurs(cases[o.singleCase], o.singleGrid, o.solver, 0.0, 1);
  std::printf("%s %s: price %.12f, %.3f s, %.1f GMRES cycles/step (max %d, %d steps at the limit)\n",
              cases[o.singleCase].label.c_str(), ourGridText(o.singleGrid).c_str(), r.price, r.seconds,
              r.cyclesPerStep, r.maxCycles, r.limitSteps);
  return 0;
}

// Finest grid and the one with half its intervals, for the extrapolation.
bool halvingPair(const std::vector<OurGrid>& ladder, std::size_t& coarse, std::size_t& fine) {
  fine = ladder.size() - 1;
  for (std::size_t k = 0; k < fine; ++k) {
    const OurGrid& a = ladder[k];
    const OurGrid& b = ladder[fine];
    if (2 * a.variance == b.variance && 2 * a.logSpot == b.logSpot && 2 * a.time == b.time) {
      coarse = k;
      return true;
    }
  }
  return false;
}

// How the rebate is paid: compare the rebate part of a knock-out whose payoff is
// zero on the corridor with the rebate paid at the hit and at expiry.
std::vector<std::string> rebateCheck(const Options& o) {
  HestonSet m{"rebate-check", 100, 0.2, 0.0, 0.5, 2.0, 0.04, 0.3, -0.5, 0.04};
  const BenchCase rebateOnly{"rebate only", Kind::knockOut, m, false, 125, 80, 125, 1};
  const BenchCase noTouch{"DNT", Kind::noTouch, m, false, 100, 80, 125, 0};
  const OurGrid g = o.quick ? OurGrid{40, 120, 100} : OurGrid{80, 240, 200};
  const PeerGrid p = o.quick ? PeerGrid{100, 50, 50} : PeerGrid{400, 200, 200};
  const double ours = runOurs(rebateOnly, g, 0, 0, 1).price;
  const double peer = runPeer(rebateOnly, p, 0, 1).price;
  const double dnt = runOurs(noTouch, g, 0, 0, 1).price;
  // Paid at expiry: e^{-rT}·P(touch) = e^{-rT} - DNT.
  const double atExpiry = std::exp(-m.rate * m.maturity) - dnt;
  return {"",
          "Rebate convention (r = 0.2, T = 0.5, L/U = 80/125, rebate 1 on a payoff that is zero on the corridor): "
          "ours " + fixed("%.6f", ours) + " (" + ourGridText(g) + "), QuantLib " + fixed("%.6f", peer) + " (" +
              peerGridText(p) + "), the rebate paid at expiry instead would be worth " + fixed("%.6f", atExpiry) +
              " (e^{-rT} minus our DNT price)."};
}

// Time against nodes at fixed steps and against steps at fixed nodes, for the
// vanilla ATM call and the knock-out call: scaling.csv.
void scalingLadders(const Options& o) {
  const std::vector<BenchCase> cases = benchCases();
  std::ofstream out(o.out + "/scaling.csv");
  out << "case,ladder,grid,nodes,steps,seconds,cycles_per_step\n";
  const std::vector<OurGrid> nodeLadder = o.quick ? std::vector<OurGrid>{{10, 30, 50}, {20, 60, 50}, {40, 120, 50}}
                                                  : std::vector<OurGrid>{{14, 42, 100}, {20, 60, 100}, {28, 84, 100},
                                                                         {40, 120, 100}, {56, 168, 100}, {80, 240, 100}};
  const std::vector<OurGrid> stepLadder = o.quick ? std::vector<OurGrid>{{20, 60, 25}, {20, 60, 50}, {20, 60, 100}}
                                                  : std::vector<OurGrid>{{40, 120, 25}, {40, 120, 50}, {40, 120, 100},
                                                                         {40, 120, 200}, {40, 120, 400}};
  for (const std::size_t index : {std::size_t{0}, std::size_t{8}}) {
    const BenchCase& c = cases[index];
    for (const auto& [name, ladder] : {std::pair{"nodes", nodeLadder}, std::pair{"steps", stepLadder}}) {
      for (const OurGrid& g : ladder) {
        const OurRun r = runOurs(c, g, 0, o.budget, o.runs);
        std::fprintf(stderr, "scaling %s %s %s: %.4g s, %.1f cycles/step\n", c.label.c_str(), name,
                     ourGridText(g).c_str(), r.seconds, r.cyclesPerStep);
        out << '"' << c.label << "\"," << name << ',' << ourGridText(g) << ',' << r.nodes << ',' << r.steps << ','
            << fixed("%.6g", r.seconds) << ',' << fixed("%.2f", r.cyclesPerStep) << '\n';
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const Options o = parse(argc, argv);
    if (o.single) {
      return runSingle(o);
    }
    const std::vector<OurGrid> ours = ourLadder(o.quick);
    const std::vector<PeerGrid> peers = peerLadder(o.quick);
    std::vector<Row> rows;
    std::vector<CaseSummary> summaries;
    for (const BenchCase& c : benchCases()) {
      if (!o.filter.empty() && c.label.find(o.filter) == std::string::npos) {
        continue;
      }
      std::vector<Row> caseRows;
      std::vector<double> ourPrices;
      std::vector<double> peerPrices;
      for (const OurGrid& g : ours) {
        const OurRun r = runOurs(c, g, 0, o.budget, o.runs);
        std::fprintf(stderr, "%s brantel %s: %.8f in %.4g s, %.1f cycles/step\n", c.label.c_str(),
                     ourGridText(g).c_str(), r.price, r.seconds, r.cyclesPerStep);
        Row row{c.label, "brantel", ourGridText(g), r.nodes, r.steps, r.price, 0, r.seconds, r.runs,
                r.cyclesPerStep, r.maxCycles, r.limitSteps};
        caseRows.push_back(row);
        ourPrices.push_back(r.price);
      }
      for (const PeerGrid& g : peers) {
        const PeerRun r = runPeer(c, g, o.budget, o.runs);
        std::fprintf(stderr, "%s QuantLib %s: %.8f in %.4g s\n", c.label.c_str(), peerGridText(g).c_str(), r.price,
                     r.seconds);
        caseRows.push_back({c.label, "QuantLib FD", peerGridText(g), g.x * g.v, g.t, r.price, 0, r.seconds, r.runs});
        peerPrices.push_back(r.price);
      }

      CaseSummary s;
      s.caseLabel = c.label;
      s.kind = kindName(c.kind);
      if (c.kind == Kind::vanilla) {
        s.reference = analyticVanilla(c, false);
        const double lobatto = analyticVanilla(c, true);
        s.referenceNote = "AnalyticHestonEngine (Laguerre, order 144) " + fixed("%.10f", s.reference) +
                          "; adaptive Gauss-Lobatto 1e-12 differs by " + fixed("%.1e", std::fabs(lobatto - s.reference));
      } else {
        std::size_t coarse = 0;
        std::size_t fine = 0;
        if (!halvingPair(ours, coarse, fine)) {
          throw std::runtime_error("the ladder has no halving pair for the extrapolation");
        }
        s.reference = richardson(ourPrices[coarse], ourPrices[fine], 2.0);
        // Observed orders from three halving grids of each ladder.
        std::size_t coarser = 0;
        std::size_t middle = 0;
        const std::vector<OurGrid> upToCoarse(ours.begin(), ours.begin() + static_cast<std::ptrdiff_t>(coarse) + 1);
        const bool three = coarse > 0 && halvingPair(upToCoarse, coarser, middle);
        const double ourOrder = three ? observedOrder(ourPrices[coarser], ourPrices[coarse], ourPrices[fine], 2.0)
                                      : std::numeric_limits<double>::quiet_NaN();
        // The peer ladder halves every `step` grids.
        const std::size_t pn = peerPrices.size();
        const std::size_t step = 2 * peers[pn - 2].x == peers[pn - 1].x ? 1 : 2;
        const double peerFinest = peerPrices[pn - 1];
        const double peerOrder =
            observedOrder(peerPrices[pn - 1 - 2 * step], peerPrices[pn - 1 - step], peerFinest, 2.0);
        const double peerLimit = extrapolate(peerPrices[pn - 1 - step], peerFinest, 2.0, peerOrder);
        s.referenceNote = "Richardson limit (order 2) of our " + ourGridText(ours[coarse]) + " and " +
                          ourGridText(ours[fine]) + " prices " + fixed("%.10f", s.reference) +
                          " (observed order over three halvings " + fixed("%.2f", ourOrder) + "); QuantLib's finest (" +
                          peerGridText(peers.back()) + ") " + fixed("%.10f", peerFinest) + " differs by " +
                          fixed("%.1e", std::fabs(peerFinest - s.reference)) + "; QuantLib converges with observed order " +
                          fixed("%.2f", peerOrder) + ", and its limit extrapolated with that order, " +
                          fixed("%.10f", peerLimit) + ", differs by " + fixed("%.1e", std::fabs(peerLimit - s.reference));
      }
      std::vector<LadderPoint> ourPoints;
      std::vector<LadderPoint> peerPoints;
      for (Row& r : caseRows) {
        r.error = std::fabs(r.price - s.reference);
        (r.method == "brantel" ? ourPoints : peerPoints).push_back({r.seconds, r.error});
      }
      for (int k = 0; k < 3; ++k) {
        s.ours[k] = timeToError(ourPoints, targetErrors[k]);
        s.peer[k] = timeToError(peerPoints, targetErrors[k]);
      }
      rows.insert(rows.end(), caseRows.begin(), caseRows.end());
      summaries.push_back(s);
    }

    std::vector<std::string> notes = {
        "Errors are absolute price errors (spot 100). Times are the median wall time of up to " +
            std::to_string(o.runs) + " runs (fewer for slow points, " + fixed("%.0f", o.budget) +
            " s budget per point), single thread (OMP_NUM_THREADS=1), of one whole pricing: for ours the pricing "
            "request (mesh, assembly, time stepping, result table), for QuantLib the engine's NPV from a new "
            "instrument.",
        "",
        "Our grids: variance intervals x log-spot intervals x time steps, own GMRES (solver 0). QuantLib's grids: "
        "xGrid x vGrid x tGrid of FdHestonVanillaEngine / FdHestonDoubleBarrierEngine (Hundsdorfer ADI, no damping "
        "steps); the no-touch is a knock-out with a cash-or-nothing payoff of 1 struck at 0."};
    if (o.filter.empty() || o.filter.find("rebate") != std::string::npos) {
      const std::vector<std::string> check = rebateCheck(o);
      notes.insert(notes.end(), check.begin(), check.end());
    }
    if (o.filter.empty()) {
      scalingLadders(o);
    }
    writeCsv(o.out + "/bench.csv", rows);
    writeSummaryCsv(o.out + "/time_to_error.csv", summaries);
    writeMarkdown(o.out + "/bench.md", rows, summaries, notes);
    std::fprintf(stderr, "wrote %s/bench.csv, %s/time_to_error.csv and %s/bench.md\n", o.out.c_str(), o.out.c_str(),
                 o.out.c_str());
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "brantel_bench: %s\n", e.what());
    return 1;
  }
}
