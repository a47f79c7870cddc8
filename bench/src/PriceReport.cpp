#include "PriceReport.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace bench {

namespace {

std::string format(const char* pattern, double x) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, pattern, x);
  return buffer;
}

std::string peerText(const PeerGrid& g) {
  return "(" + std::to_string(g.t) + ", " + std::to_string(g.x) + ", " + std::to_string(g.v) + ")";
}

std::string ourGridText(const Tarvik::GridSize& g) {
  return std::to_string(g.varianceIntervals) + "x" + std::to_string(g.logSpotIntervals) + "x" +
         std::to_string(g.timeSteps);
}

// 1e-3 rather than printf's 1e-03.
std::string shortExponent(double x) {
  std::string s = format("%.0e", x);
  const std::size_t e = s.find('e');
  std::size_t digit = e + 2;
  while (digit + 1 < s.size() && s[digit] == '0') {
    s.erase(digit, 1);
  }
  return s;
}

std::string accuracyText(double accuracy) { return accuracy > 0 ? shortExponent(accuracy) : "default"; }

std::ofstream openFor(const std::string& path) {
  std::ofstream out(path);
  if (!out) {
    throw std::runtime_error("cannot write " + path);
  }
  return out;
}

// One line of text for a cell of a Markdown table.
std::string cellText(std::string s) {
  for (char& ch : s) {
    if (ch == '\n' || ch == '|') {
      ch = ' ';
    }
  }
  return s;
}

const PreciseRow* rowAt(const PriceSummary& s, double accuracy) {
  for (const PreciseRow& r : s.ours) {
    if (r.accuracy == accuracy) {
      return &r;
    }
  }
  return nullptr;
}

// Our columns: time, true error, estimate, grid at the target; time at the default.
std::string ourColumns(const PriceSummary& s, double target) {
  const PreciseRow* at = rowAt(s, target);
  const PreciseRow* byDefault = rowAt(s, 0);
  std::string text;
  if (!at || !at->run.failure.empty()) {
    text = "failed: " + (at ? cellText(at->run.failure) : std::string("not run")) + " | – | – | – | ";
  } else {
    text = format("%.4g s", at->run.seconds) + " | " + format("%.2e", at->error) + " | " +
           format("%.2e", at->run.result.error) + " | " + ourGridText(at->run.result.grid) + " | ";
  }
  text += byDefault && byDefault->run.failure.empty() ? format("%.4g s", byDefault->run.seconds) : "failed";
  return text;
}

// The speed-up against a QuantLib time and whether the goal holds.
std::string ratioColumns(const PriceSummary& s, double target, double peerSeconds, bool peerExtrapolated,
                         double goal, double mustBeBelow) {
  const PreciseRow* at = rowAt(s, target);
  if (!at || !at->run.failure.empty() || !(peerSeconds > 0)) {
    return "– | –";
  }
  const double ratio = peerSeconds / at->run.seconds;
  const bool accurate = at->error <= mustBeBelow;
  const std::string ratioText = (peerExtrapolated ? "~" : "") + format("%.3g", ratio);
  std::string verdict = ratio >= goal && accurate ? "met" : "not met";
  if (!accurate) {
    verdict += format(" (error %.2e above ", at->error) + format("%.2e)", mustBeBelow);
  }
  return ratioText + " | " + verdict;
}

}  // namespace

void writePriceCsv(const std::string& path, const std::vector<PriceSummary>& summaries) {
  std::ofstream out = openFor(path);
  out << "case,method,accuracy,grid,price,reference,error,estimate,seconds,runs,delta,gamma,vega,theta,failure\n";
  for (const PriceSummary& s : summaries) {
    for (const PeerPoint& p : s.peer) {
      out << '"' << s.c.contract.label << "\",QuantLib FD,," << p.grid.t << 'x' << p.grid.x << 'x' << p.grid.v << ','
          << format("%.12g", p.price) << ',' << format("%.12g", s.reference) << ',' << format("%.6e", p.error)
          << ",," << format("%.6g", p.seconds) << ',' << p.runs << ",,,,,\n";
    }
    for (const PreciseRow& r : s.ours) {
      const Tarvik::PriceAndGreeks& g = r.run.result;
      out << '"' << s.c.contract.label << "\",X_BrantelPrice," << accuracyText(r.accuracy) << ',';
      if (!r.run.failure.empty()) {
        out << ",,,,,,,,,,,\"" << cellText(r.run.failure) << "\"\n";
        continue;
      }
      out << ourGridText(g.grid) << ',' << format("%.12g", g.price) << ',' << format("%.12g", s.reference) << ','
          << format("%.6e", r.error) << ',' << format("%.6e", g.error) << ',' << format("%.6g", r.run.seconds) << ','
          << r.run.runs << ',' << format("%.10g", g.delta) << ',' << format("%.10g", g.gamma) << ','
          << format("%.10g", g.vega) << ',' << format("%.10g", g.theta) << ",\n";
    }
    for (const FixedRow& f : s.fixed) {
      const Tarvik::PriceAndGreeks& g = f.run.result;
      out << '"' << s.c.contract.label << "\",X_BrantelPrice fixed grid,," << ourGridText(f.grid) << ',';
      if (!f.run.failure.empty()) {
        out << ",,,,,,,,,,\"" << cellText(f.run.failure) << "\"\n";
        continue;
      }
      out << format("%.12g", g.price) << ',' << format("%.12g", s.reference) << ',' << format("%.6e", f.error) << ','
          << format("%.6e", g.error) << ',' << format("%.6g", f.run.seconds) << ',' << f.run.runs << ','
          << format("%.10g", g.delta) << ',' << format("%.10g", g.gamma) << ',' << format("%.10g", g.vega) << ','
          << format("%.10g", g.theta) << ",\n";
    }
  }
}

namespace {

// The section bench/throughput.py writes at the end of price.md, kept across
// reruns of the pricing tables.
std::string throughputSection(const std::string& path) {
  std::ifstream in(path);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t start = text.find("## Throughput through the host");
  return start == std::string::npos ? std::string() : text.substr(start);
}

}  // namespace

void writePriceMarkdown(const std::string& path, const std::vector<PriceSummary>& summaries, const RunInfo& info) {
  const std::string throughput = throughputSection(path);
  std::ofstream out = openFor(path);
  const std::string target = shortExponent(info.target);
  out << "# X_BrantelPrice against QuantLib\n\n"
      << "Started " << info.started << "; finished " << info.finished << " (" << (info.quick ? "quick" : "full")
      << " run, QuantLib " << info.quantLibVersion << ").\n\n"
      << "Both sides single-threaded (OMP_NUM_THREADS=1), in one process, one after the other. Times are the median "
         "wall time of up to "
      << info.runs << " runs (fewer when a point takes more than " << format("%.0f", info.budget)
      << " s in all). X_BrantelPrice is called in-process as one worksheet cell calls it "
         "(`Tarvik::priceWithGreeksRequest`: reading the arguments, the grid ladder up to its error estimate, the "
         "greeks), with the accuracy "
      << target
      << " as a 1x1 range and with the argument left out (the default, 1e-5 x spot = 1e-3 here). QuantLib's time is "
         "one NPV of a new instrument with FdHestonVanillaEngine or FdHestonDoubleBarrierEngine (Hundsdorfer ADI, no "
         "damping steps; the no-touch as a knock-out with a cash-or-nothing payoff of 1). QuantLib's grids are "
         "written (tGrid, xGrid, vGrid); ours variance intervals x log-spot intervals x time steps.\n\n"
      << "QuantLib's grid for " << target
      << " is the cheapest grid of its ladder (several families of grids refined by about √2) from which its family "
         "stays within "
      << target
      << "; where no grid gets there, the grid it would need is extrapolated along the observed order of the best "
         "family's last two grids, with a time at the last grid's cost per node and step (marked ~).\n\n";

  out << "## Vanilla options: time to an absolute error of " << target << "\n\n"
      << "| case | reference | QuantLib grid | QuantLib time | QuantLib error | X_BrantelPrice time | its error | "
         "its estimate | its grid | time at default | QuantLib / ours | goal ≥ 10 |\n"
      << "|---|---|---|---|---|---|---|---|---|---|---|---|\n";
  for (const PriceSummary& s : summaries) {
    if (!s.c.sideBySide || s.c.contract.kind != Kind::vanilla) {
      continue;
    }
    const PeerReach& q = s.reach;
    out << "| " << s.c.contract.label << " | " << format("%.8f", s.reference) << " | ";
    double peerSeconds = 0;
    if (q.reached) {
      peerSeconds = q.point.seconds;
      out << peerText(q.point.grid) << " | " << format("%.4g s", q.point.seconds) << " | "
          << format("%.2e", q.point.error) << " | ";
    } else if (q.extrapolated) {
      peerSeconds = q.neededSeconds;
      out << "~" << peerText(q.needed) << " (not on the ladder, order " << format("%.2f", q.order) << ") | ~"
          << format("%.3g s", q.neededSeconds) << " | – | ";
    } else {
      out << "not reached | – | – | ";
    }
    out << ourColumns(s, info.target) << " | "
        << ratioColumns(s, info.target, peerSeconds, !q.reached, 10.0, info.target) << " |\n";
  }

  out << "\n## Barrier options: against QuantLib's practical grid\n\n"
      << "QuantLib's FD engine converges at about first order here. Its practical grid is (400, 400, 200), priced "
         "once"
      << (info.quick ? " (a quick run stops at (200, 200, 100), and that grid stands in for it)" : "")
      << "; the goal: X_BrantelPrice at " << target
      << " at least 100 times faster than that grid, and more accurate.\n\n"
      << "| case | reference | QuantLib grid | its time | its error | QuantLib grid for " << target
      << " | its time | X_BrantelPrice time | its error | its estimate | its grid | time at default | "
         "QuantLib practical / ours | goal ≥ 100, more accurate | QuantLib at "
      << target << " / ours |\n"
      << "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n";
  for (const PriceSummary& s : summaries) {
    if (!s.c.sideBySide || s.c.contract.kind == Kind::vanilla || s.peer.empty()) {
      continue;
    }
    const PeerPoint& practical = s.peer.back();
    const PeerReach& q = s.reach;
    out << "| " << s.c.contract.label << " | " << format("%.6f", s.reference) << " | " << peerText(practical.grid)
        << " | " << format("%.4g s", practical.seconds) << " | " << format("%.2e", practical.error) << " | ";
    if (q.reached) {
      out << peerText(q.point.grid) << " | " << format("%.4g s", q.point.seconds) << " | ";
    } else if (q.extrapolated) {
      out << "~" << peerText(q.needed) << " (order " << format("%.2f", q.order) << ") | ~"
          << format("%.3g s", q.neededSeconds) << " | ";
    } else {
      out << "not reached | – | ";
    }
    const PreciseRow* at = rowAt(s, info.target);
    const double peerSeconds = q.reached ? q.point.seconds : q.extrapolated ? q.neededSeconds : 0;
    const bool oursReached = at && at->run.failure.empty() && at->error <= info.target;
    out << ourColumns(s, info.target) << " | "
        << ratioColumns(s, info.target, practical.seconds, false, 100.0, practical.error) << " | "
        << (oursReached && peerSeconds > 0 ? (q.reached ? "" : "~") + format("%.3g", peerSeconds / at->run.seconds) : "–")
        << " |\n";
  }

  out << "\n## Error estimate against the true error\n\n"
      << "The estimate is the sixth number of X_BrantelPrice. Ratio = estimate / true error; above 1 the estimate "
         "is conservative. A reference given to five decimals is itself uncertain by 5e-6, which is noted where the "
         "true error is not well above it.\n\n"
      << "| case | accuracy | price | reference | true error | estimate | estimate / true | grid | time |\n"
      << "|---|---|---|---|---|---|---|---|---|\n";
  for (const PriceSummary& s : summaries) {
    for (const PreciseRow& r : s.ours) {
      out << "| " << s.c.contract.label << " | " << accuracyText(r.accuracy) << " | ";
      if (!r.run.failure.empty()) {
        out << "failed: " << cellText(r.run.failure) << " | | | | | | |\n";
        continue;
      }
      const Tarvik::PriceAndGreeks& g = r.run.result;
      const bool uncertain = s.referenceUncertainty > 0 && r.error < 10 * s.referenceUncertainty;
      out << format("%.8f", g.price) << " | " << format("%.8f", s.reference) << " | " << format("%.2e", r.error)
          << (uncertain ? format(" (±%.0e)", s.referenceUncertainty) : "") << " | " << format("%.2e", g.error) << " | "
          << (r.error > 0 ? format("%.3g", g.error / r.error) : "–") << (uncertain ? " (uncertain)" : "") << " | "
          << ourGridText(g.grid) << " | " << format("%.4g s", r.run.seconds) << " |\n";
    }
  }

  // The table in a sentence: how often the estimate covers the true error, and
  // where the price misses the accuracy asked.
  int priced = 0;
  int covered = 0;
  int failed = 0;
  std::string below;
  std::string missed;
  for (const PriceSummary& s : summaries) {
    for (const PreciseRow& r : s.ours) {
      if (!r.run.failure.empty()) {
        ++failed;
        continue;
      }
      ++priced;
      const double asked = r.accuracy > 0 ? r.accuracy : 1e-5 * s.c.contract.model.spot;
      const std::string where = s.c.contract.label + " at " + accuracyText(r.accuracy);
      if (r.run.result.error >= r.error) {
        ++covered;
      } else {
        below += (below.empty() ? "" : "; ") + where + format(" (%.2f)", r.run.result.error / r.error);
      }
      if (r.error > asked) {
        missed += (missed.empty() ? "" : "; ") + where + format(" (true error %.2e)", r.error);
      }
    }
  }
  out << "\nThe estimate is at least the true error in " << covered << " of " << priced << " pricings"
      << (below.empty() ? "" : "; below it in " + below) << ". True error above the accuracy asked: "
      << (missed.empty() ? "none" : missed) << ". Refused at the work limit: " << failed << ".\n";

  out << "\n## X_BrantelPrice on fixed grids\n\n"
      << "A diagnostic: the accuracy argument as a fixed grid {variance intervals; log-spot intervals; time steps}: "
         "the rungs of the pricer's own ladder, each priced alone, without the extrapolation across rungs that "
         "the accuracy ladder returns (its estimate prices a companion grid of half the sizes too). The last "
         "column, QuantLib's time at "
      << target << " over this grid's where its true error is within " << target
      << ", is hindsight: a worksheet asking for an accuracy gets the ladder, which finds its grid by its "
         "estimate.\n\n"
      << "| case | grid | time | true error | estimate | QuantLib at " << target << " / this grid |\n"
      << "|---|---|---|---|---|---|\n";
  for (const PriceSummary& s : summaries) {
    const double peerSeconds = s.reach.reached ? s.reach.point.seconds : s.reach.extrapolated ? s.reach.neededSeconds : 0;
    for (const FixedRow& f : s.fixed) {
      out << "| " << s.c.contract.label << " | " << ourGridText(f.grid) << " | ";
      if (!f.run.failure.empty()) {
        out << "failed: " << cellText(f.run.failure) << " | | | |\n";
        continue;
      }
      out << format("%.4g s", f.run.seconds) << " | " << format("%.2e", f.error) << " | "
          << format("%.2e", f.run.result.error) << " | "
          << (f.error <= info.target && peerSeconds > 0
                  ? (s.reach.reached ? "" : "~") + format("%.3g", peerSeconds / f.run.seconds)
                  : std::string("–"))
          << " |\n";
    }
  }

  out << "\n## Greeks at the default accuracy\n\n"
      << "For reading; delta per unit of spot, vega per unit of √v0, theta per year.\n\n"
      << "| case | price | delta | gamma | vega | theta |\n|---|---|---|---|---|---|\n";
  for (const PriceSummary& s : summaries) {
    const PreciseRow* r = rowAt(s, 0);
    if (!r || !r->run.failure.empty()) {
      continue;
    }
    const Tarvik::PriceAndGreeks& g = r->run.result;
    out << "| " << s.c.contract.label << " | " << format("%.6f", g.price) << " | " << format("%.6f", g.delta)
        << " | " << format("%.6f", g.gamma) << " | " << format("%.6f", g.vega) << " | " << format("%.6f", g.theta)
        << " |\n";
  }

  out << "\n## References\n\n";
  for (const PriceSummary& s : summaries) {
    out << "- " << s.c.contract.label << ": " << s.referenceNote;
    if (std::isfinite(s.peerLimit)) {
      std::string distances;
      for (const PreciseRow& r : s.ours) {
        if (r.run.failure.empty()) {
          distances += (distances.empty() ? " " : ", ") + accuracyText(r.accuracy) + " " +
                       format("%.1e", std::fabs(r.run.result.price - s.peerLimit));
        }
      }
      out << "; X_BrantelPrice's distance from that value:" << distances;
    }
    out << "\n";
  }

  out << "\n## QuantLib's ladders\n\n"
      << "| case | family | grid (t, x, v) | price | error | time | runs |\n|---|---|---|---|---|---|---|\n";
  for (const PriceSummary& s : summaries) {
    for (const PeerPoint& p : s.peer) {
      out << "| " << s.c.contract.label << " | " << p.family + 1 << " | " << peerText(p.grid) << " | "
          << format("%.8f", p.price) << " | " << format("%.2e", p.error) << " | " << format("%.4g s", p.seconds)
          << " | " << p.runs << " |\n";
    }
  }
  if (!throughput.empty()) {
    out << "\n" << throughput;
  }
}

}  // namespace bench
