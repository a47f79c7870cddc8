// X_BrantelPrice against QuantLib's FD Heston engines in one run: the time to
// an absolute error of 1e-3 on each side, and the error estimate against the
// true error. Writes price.csv and price.md into the output directory.
#include <ql/version.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "PeerLadder.h"
#include "Precise/PreciseDomain.h"
#include "PreciseEngine.h"
#include "PriceCases.h"
#include "PriceReport.h"
#include "QuantLibBlackScholes.h"
#include "QuantLibEngines.h"
#include "RunText.h"

using namespace bench;

namespace {

struct Options {
  bool quick = false;
  std::string out = "bench/results";
  std::string filter;
  double budget = 3.0;  // seconds of repeated runs per point
  int runs = 5;
  bool tight = true;  // also price every case at a tenth of the target, for the estimate table
};

[[noreturn]] void usage() {
  std::fprintf(stderr,
               "usage: brantel_bench_price [--quick] [--out DIR] [--filter TEXT] [--budget SECONDS] [--runs N] "
               "[--no-tight]\n");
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
      o.budget = 1.0;
      o.runs = 3;
      o.tight = false;
    } else if (a == "--out") {
      o.out = next();
    } else if (a == "--filter") {
      o.filter = next();
    } else if (a == "--budget") {
      o.budget = std::stod(next());
    } else if (a == "--runs") {
      o.runs = std::stoi(next());
    } else if (a == "--no-tight") {
      o.tight = false;
    } else {
      usage();
    }
  }
  return o;
}

// Three grids of the barrier family each twice as fine as the one before,
// finest last; false when the ladder has none.
bool halvings(const std::vector<PeerPoint>& points, std::size_t& a, std::size_t& b, std::size_t& c) {
  for (std::size_t k = points.size(); k-- > 0;) {
    for (std::size_t j = 0; j < k; ++j) {
      if (2 * points[j].grid.x != points[k].grid.x) {
        continue;
      }
      for (std::size_t i = 0; i < j; ++i) {
        if (2 * points[i].grid.x == points[j].grid.x) {
          a = i;
          b = j;
          c = k;
          return true;
        }
      }
    }
  }
  return false;
}

void setReference(PriceSummary& s) {
  const BenchCase& c = s.c.contract;
  switch (s.c.reference) {
    case ReferenceKind::hestonAnalytic: {
      s.reference = analyticVanilla(c, false);
      const double lobatto = analyticVanilla(c, true);
      s.referenceNote = "AnalyticHestonEngine (Laguerre, order 144) " + fixed("%.12f", s.reference) +
                        "; adaptive Gauss-Lobatto at 1e-12 differs by " + fixed("%.1e", std::fabs(lobatto - s.reference));
      if (s.c.quoted != 0) {
        s.referenceNote += "; the issue's true price differs by " + fixed("%.1e", std::fabs(s.c.quoted - s.reference));
      }
      return;
    }
    case ReferenceKind::givenLimit:
      s.reference = s.c.givenLimit;
      s.referenceUncertainty = s.c.givenDigits;
      s.referenceNote = "the issue's limit " + fixed("%.5f", s.reference) + " (±" + fixed("%.0e", s.c.givenDigits) +
                        " from its digits)";
      return;
    case ReferenceKind::blackScholesAnalytic: {
      s.reference = blackScholesDoubleBarrier(c, 10);
      s.referenceNote = "Black-Scholes at volatility √v0 = " + fixed("%.2f", std::sqrt(c.model.v0)) + ", " +
                        (c.kind == Kind::noTouch ? std::string("AnalyticDoubleBarrierBinaryEngine ")
                                                 : "AnalyticDoubleBarrierEngine with 10 series terms ") +
                        fixed("%.12f", s.reference);
      if (c.kind == Kind::knockOut) {
        s.referenceNote += " (5 terms differ by " +
                           fixed("%.1e", std::fabs(blackScholesDoubleBarrier(c, 5) - s.reference)) + ")";
      }
      // How far this model is from its limit: vanilla calls priced both ways.
      double gap = 0;
      for (const double strike : {c.lower, 0.5 * (c.lower + c.upper), c.upper}) {
        const BenchCase call{"", Kind::vanilla, c.model, false, strike, 0, 0, 0};
        gap = std::max(gap, std::fabs(analyticVanilla(call, false) - blackScholesVanilla(c.model, false, strike)));
      }
      s.referenceNote += "; vanilla calls struck at the barriers and between them differ from Black-Scholes by at "
                         "most " + fixed("%.1e", gap) + " on this Heston model (AnalyticHestonEngine)";
      return;
    }
  }
}

// QuantLib's own limit from three halvings of its barrier ladder, against the reference.
void crossCheckLimit(PriceSummary& s) {
  std::size_t a = 0;
  std::size_t b = 0;
  std::size_t c = 0;
  if (s.c.contract.kind == Kind::vanilla || !halvings(s.peer, a, b, c)) {
    return;
  }
  const PeerPoint& pa = s.peer[a];
  const PeerPoint& pb = s.peer[b];
  const PeerPoint& pc = s.peer[c];
  const double order = std::log(std::fabs((pa.price - pb.price) / (pb.price - pc.price))) / std::log(2.0);
  const double limit = pc.price + (pc.price - pb.price) / (std::pow(2.0, order) - 1.0);
  s.referenceNote += "; QuantLib's FD prices at x = " + std::to_string(pa.grid.x) + ", " + std::to_string(pb.grid.x) +
                     ", " + std::to_string(pc.grid.x) + " converge with observed order " + fixed("%.2f", order) +
                     ", and their limit extrapolated with it, " + fixed("%.6f", limit) + ", differs by " +
                     fixed("%.1e", std::fabs(limit - s.reference));
  // Every halving down to the finest, extrapolated as error = a·h + b·h² + ...
  std::vector<double> chain{pc.price};
  int x = pc.grid.x;
  for (bool found = true; found;) {
    found = false;
    for (const PeerPoint& p : s.peer) {
      if (2 * p.grid.x == x) {
        chain.insert(chain.begin(), p.price);
        x = p.grid.x;
        found = true;
        break;
      }
    }
  }
  for (std::size_t m = 1; m < chain.size(); ++m) {
    const double gain = std::pow(2.0, static_cast<double>(m));
    for (std::size_t k = chain.size() - 1; k >= m; --k) {
      chain[k] = (gain * chain[k] - chain[k - 1]) / (gain - 1.0);
    }
  }
  s.peerLimit = chain.back();
  s.referenceNote += "; the " + std::to_string(chain.size()) + " grids from x = " + std::to_string(x) + " to " +
                     std::to_string(pc.grid.x) + ", each twice the one before, extrapolated as an error of a·h + b·h² "
                     "+ ..., give " + fixed("%.6f", chain.back()) + ", which differs by " +
                     fixed("%+.1e", chain.back() - s.reference);
}

// Rungs of the pricer's own ladder: its unit grid times 4, 6, 8, 12 and 16.
std::vector<Tarvik::GridSize> fixedGrids(bool quick) {
  const Tarvik::GridUnit unit;
  std::vector<Tarvik::GridSize> grids;
  for (const int multiple : {4, 6, 8, 12, 16}) {
    if (quick && multiple > 8) {
      break;
    }
    grids.push_back({unit.varianceIntervals * multiple, unit.logSpotIntervals * multiple, unit.timeSteps * multiple});
  }
  return grids;
}

PreciseRow precise(const PriceSummary& s, double accuracy, const Options& o) {
  PreciseRow row;
  row.accuracy = accuracy;
  row.run = runPrecise(s.c.contract, accuracy, o.budget, o.runs);
  row.error = std::fabs(row.run.result.price - s.reference);
  const Tarvik::PriceAndGreeks& r = row.run.result;
  if (row.run.failure.empty()) {
    std::fprintf(stderr, "%s X_BrantelPrice %s: %.8f (error %.2e, estimate %.2e) on %dx%dx%d in %.4g s (%d runs)\n",
                 s.c.contract.label.c_str(), accuracy > 0 ? fixed("%g", accuracy).c_str() : "default", r.price,
                 row.error, r.error, r.grid.varianceIntervals, r.grid.logSpotIntervals, r.grid.timeSteps,
                 row.run.seconds, row.run.runs);
  } else {
    std::fprintf(stderr, "%s X_BrantelPrice: failed: %s\n", s.c.contract.label.c_str(), row.run.failure.c_str());
  }
  return row;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const Options o = parse(argc, argv);
    RunInfo info;
    info.quick = o.quick;
    info.budget = o.budget;
    info.runs = o.runs;
    info.started = stamp();
    info.quantLibVersion = QL_VERSION;
    std::vector<PriceSummary> summaries;
    for (const PriceCase& c : priceCases(o.quick)) {
      if (!o.filter.empty() && c.contract.label.find(o.filter) == std::string::npos) {
        continue;
      }
      PriceSummary s;
      s.c = c;
      setReference(s);
      if (c.sideBySide) {
        s.peer = runPeerLadder(c, o.budget, o.runs, true);
        setErrors(s.peer, s.reference);
        s.reach = peerReach(s.peer, info.target);
        crossCheckLimit(s);
        s.ours.push_back(precise(s, info.target, o));
        for (const Tarvik::GridSize& g : fixedGrids(o.quick)) {
          FixedRow row{g, runPreciseOnGrid(c.contract, g, o.budget, o.runs), 0};
          row.error = std::fabs(row.run.result.price - s.reference);
          std::fprintf(stderr, "%s X_BrantelPrice on %dx%dx%d: %.8f (error %.2e, estimate %.2e) in %.4g s%s\n",
                       c.contract.label.c_str(), g.varianceIntervals, g.logSpotIntervals, g.timeSteps,
                       row.run.result.price, row.error, row.run.result.error, row.run.seconds,
                       row.run.failure.empty() ? "" : (" failed: " + row.run.failure).c_str());
          s.fixed.push_back(row);
        }
      }
      s.ours.push_back(precise(s, 0, o));
      if (o.tight) {
        s.ours.push_back(precise(s, info.target / 10, o));
      }
      summaries.push_back(s);
    }
    info.finished = stamp();
    writePriceCsv(o.out + "/price.csv", summaries);
    writePriceMarkdown(o.out + "/price.md", summaries, info);
    std::fprintf(stderr, "wrote %s/price.csv and %s/price.md\n", o.out.c_str(), o.out.c_str());
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "brantel_bench_price: %s\n", e.what());
    return 1;
  }
}
