#include "TrustReport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <stdexcept>

#include "RunText.h"

namespace bench {

namespace {

std::string g(double x, int digits = 3) {
  char b[48];
  std::snprintf(b, sizeof b, "%.*g", digits, x);
  return b;
}

// Cell text without the bars and line ends that would break a Markdown table.
std::string cell(std::string s) {
  for (char& ch : s) {
    if (ch == '|' || ch == '\n' || ch == '\r') {
      ch = ch == '|' ? '/' : ' ';
    }
  }
  while (!s.empty() && s.back() == ' ') {
    s.pop_back();
  }
  return s;
}

std::string csvQuoted(const std::string& s) {
  std::string q = "\"";
  for (char ch : s) {
    if (ch == '\n' || ch == '\r') {
      continue;
    }
    q += ch;
    if (ch == '"') {
      q += '"';
    }
  }
  return q + "\"";
}

bool exotic(const TrustRow& r) { return r.c.product != "Vanilla"; }

struct Tally {
  int rows = 0, priced = 0, judged = 0, covered = 0, outside = 0, refused = 0, unjudged = 0, missing = 0;
  int unresolved = 0;  // estimate short of an error no larger than the reference's uncertainty
  double slowestExotic = 0, slowest = 0, total = 0;
  std::string slowestExoticId;

  void add(const TrustRow& r) {
    ++rows;
    total += r.seconds;
    slowest = std::max(slowest, r.seconds);
    if (exotic(r) && r.seconds > slowestExotic) {
      slowestExotic = r.seconds;
      slowestExoticId = r.c.id;
    }
    if (r.refused) {
      ++refused;
      return;
    }
    ++priced;
    if (!r.hasReference) {
      ++missing;
      return;
    }
    if (!r.counted()) {
      ++unjudged;
      return;
    }
    ++judged;
    covered += r.estimate >= std::fabs(r.error()) ? 1 : 0;
    unresolved += r.estimate < std::fabs(r.error()) && std::fabs(r.error()) <= r.reference.uncertainty ? 1 : 0;
    outside += std::fabs(r.error()) > r.accuracy() ? 1 : 0;
  }
};

std::string summaryLine(const std::string& name, const Tally& t) {
  std::string s = "| " + name + " | " + std::to_string(t.rows) + " | " + std::to_string(t.judged) + " | ";
  s += t.judged > 0 ? g(100.0 * t.covered / t.judged, 3) + " % (" + std::to_string(t.covered) + ")" : "–";
  s += " | " + std::to_string(t.unresolved);
  s += " | " + std::to_string(t.outside) + " | " + std::to_string(t.refused) + " (" +
       g(100.0 * t.refused / std::max(1, t.rows), 3) + " per 100) | " + std::to_string(t.unjudged) + " | " +
       std::to_string(t.missing) + " | ";
  s += t.slowestExotic > 0 ? g(t.slowestExotic, 3) + " s" : "–";
  s += " | " + g(t.slowest, 3) + " s | " + g(t.total, 3) + " s |\n";
  return s;
}

}  // namespace

void writeTrustReport(const std::string& dir, const std::vector<TrustRow>& rows, const std::string& header) {
  std::map<std::string, Tally> byRegime;
  std::vector<std::string> order;
  Tally all;
  for (const TrustRow& r : rows) {
    if (byRegime.find(r.c.regime) == byRegime.end()) {
      order.push_back(r.c.regime);
    }
    byRegime[r.c.regime].add(r);
    all.add(r);
  }

  std::ofstream md(dir + "/trust.md");
  if (!md) {
    throw std::runtime_error("cannot write " + dir + "/trust.md");
  }
  md << "# Can the price be trusted? X_BrantelPrice's scheme against independent references\n\n" << header << "\n\n";
  md << "Goals: the estimate at least the true error on ≥ 95 % of the prices, none outside the accuracy asked, "
        "≤ 2 refusals per hundred, no American or barrier pricing above 2 s.\n\n";
  md << "Judged: priced rows whose reference's uncertainty is at most a third of the accuracy asked. Covered: "
        "estimate ≥ |price − reference|. Outside: |price − reference| > accuracy asked. Short, within the reference's uncertainty: "
        "an estimate below |price − reference| where that error is itself no larger than the reference's "
        "uncertainty, so the reference cannot tell whether the estimate holds (counted as not covered).\n\n";
  md << "| regime | rows | judged | estimate covers | short, within the reference's uncertainty | outside accuracy | "
        "refused | not judged (reference too uncertain) | no reference | slowest American/barrier | slowest | total "
        "time |\n";
  md << "|---|---|---|---|---|---|---|---|---|---|---|---|\n";
  for (const std::string& name : order) {
    md << summaryLine(name, byRegime[name]);
  }
  md << summaryLine("**all**", all);
  if (!all.slowestExoticId.empty()) {
    md << "\nSlowest American/barrier pricing: " << all.slowestExoticId << ", " << g(all.slowestExotic, 3) << " s.\n";
  }

  md << "\n## Rows\n\n";
  md << "Ratio: estimate / |error|. Time: wall time of one pricing on one thread. Grid: variance × log-spot × time "
        "steps of the finest pricing.\n\n";
  md << "| id | case | accuracy | reference | uncertainty | source | price | error | estimate | ratio | within | "
        "time | grid |\n";
  md << "|---|---|---|---|---|---|---|---|---|---|---|---|---|\n";
  for (const TrustRow& r : rows) {
    md << "| " << r.c.id << " | " << cell(contractText(r.c)) << " | " << g(r.accuracy(), 3) << " | ";
    if (r.hasReference) {
      md << fixed("%.8g", r.reference.value) << " | " << g(r.reference.uncertainty, 2)
         << (r.counted() ? "" : " (too large)") << " | " << sourceName(r.c.source);
    } else {
      md << "– | – | none yet";
    }
    md << " | ";
    if (r.refused) {
      md << "refused: " << cell(r.text) << " | | | | | " << g(r.seconds, 3) << " s | |\n";
      continue;
    }
    md << fixed("%.8g", r.price) << " | ";
    if (r.hasReference) {
      const double e = r.error();
      md << g(e, 2) << " | " << g(r.estimate, 2) << " | " << (e != 0 ? g(r.estimate / std::fabs(e), 3) : "∞")
         << " | " << (std::fabs(e) <= r.accuracy() ? "yes" : "**no**")
         << (r.counted() && r.estimate < std::fabs(e)
                 ? (std::fabs(e) <= r.reference.uncertainty ? " (estimate short, within the reference's uncertainty)"
                                                            : " (estimate short)")
                 : "");
    } else {
      md << " | " << g(r.estimate, 2) << " | | ";
    }
    md << " | " << g(r.seconds, 3) << " s | " << r.grid[0] << "×" << r.grid[1] << "×" << r.grid[2] << " |\n";
  }
  md << "\n## References\n\n| id | how | seconds |\n|---|---|---|\n";
  for (const TrustRow& r : rows) {
    if (r.hasReference) {
      md << "| " << r.c.id << " | " << cell(r.reference.method) << " | " << g(r.reference.seconds, 3) << " |\n";
    }
  }

  std::ofstream csv(dir + "/trust.csv");
  csv << "id,regime,product,S,r,q,T,kappa,theta,sigma,rho,v0,callPut,strike,lower,upper,rebate,accuracy,reference,"
         "uncertainty,counted,source,price,error,estimate,ratio,within,refused,seconds,varianceIntervals,"
         "logSpotIntervals,timeSteps\n";
  for (const TrustRow& r : rows) {
    const HestonSet& m = r.c.model;
    char b[512];
    std::snprintf(b, sizeof b, "%.10g,%.10g,%.10g,%.10g,%.10g,%.10g,%.10g,%.10g,%.10g,%d,%.10g,%.10g,%.10g,%.10g,%.6g",
                  m.spot, m.rate, m.dividend, m.maturity, m.kappa, m.theta, m.sigma, m.rho, m.v0, r.c.callPut,
                  r.c.strike, r.c.lower, r.c.upper, r.c.rebate, r.accuracy());
    csv << r.c.id << ',' << csvQuoted(r.c.regime) << ',' << r.c.product << ',' << b << ',';
    if (r.hasReference) {
      std::snprintf(b, sizeof b, "%.12g,%.3g,%d,", r.reference.value, r.reference.uncertainty, r.counted() ? 1 : 0);
      csv << b;
    } else {
      csv << ",,0,";
    }
    csv << csvQuoted(sourceName(r.c.source)) << ',';
    if (r.refused) {
      csv << ",,,,," << csvQuoted(r.text);
    } else {
      const double e = r.hasReference ? r.error() : 0.0;
      std::snprintf(b, sizeof b, "%.12g,%.3g,%.3g,%.3g,%d,", r.price, e, r.estimate,
                    e != 0 ? r.estimate / std::fabs(e) : 0.0, std::fabs(e) <= r.accuracy() ? 1 : 0);
      csv << b;
    }
    std::snprintf(b, sizeof b, ",%.4g,%d,%d,%d\n", r.seconds, r.grid[0], r.grid[1], r.grid[2]);
    csv << b;
  }
}

}  // namespace bench
