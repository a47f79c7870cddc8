// The trust table: X_BrantelPrice's scheme ("pde") on market-like models,
// Americans and barriers, against independent references, with its error
// estimate against the true error.
//   brantel_bench_trust [--out DIR] [--references FILE] [--filter TEXT] [--cap SECONDS] [--quick]
//     prices every row (one thread) and writes DIR/trust.md and DIR/trust.csv
//     (--quick: each pricing stopped at 5 s);
//   brantel_bench_trust --generate [--sources LIST] [--filter TEXT] [--shard K/N] [--quick] [--missing]
//                       --references FILE
//     computes the references of the rows chosen (--missing: of those FILE lacks) into FILE, keeping its
//     other rows;
//   brantel_bench_trust --merge FILE... --references FILE
//     folds generated files into the references file.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <string>
#include <vector>

#include "RunText.h"
#include "TrustMonteCarlo.h"
#include "TrustReference.h"
#include "TrustReport.h"
#include "VecMat/Matrix.h"
#include "request/PriceWithGreeksRequest.h"
#include "request/RequestRanges.h"

using namespace bench;

namespace {

struct Options {
  std::string out = "bench/results";
  std::string references = "bench/results/trust-references.csv";
  std::string filter;
  std::string sources;  // empty: every kind
  double cap = 30.0;    // seconds a pricing may take before the bench stops it
  bool generate = false;
  bool quick = false;
  bool missingOnly = false;  // generate only the rows the file has no reference for
  int shard = 0, shards = 1;
  std::vector<std::string> merge;
};

[[noreturn]] void usage() {
  std::fprintf(stderr,
               "usage: brantel_bench_trust [--out DIR] [--references FILE] [--filter TEXT] [--cap SECONDS] [--quick]\n"
               "       brantel_bench_trust --generate [--sources formula,tree,bsBarrier,fdAmerican,fdBarrier,monteCarlo] "
               "[--filter TEXT] [--shard K/N] [--quick] [--missing] [--references FILE]\n"
               "       brantel_bench_trust --merge FILE... [--references FILE]\n");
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
    if (a == "--out") {
      o.out = next();
    } else if (a == "--references") {
      o.references = next();
    } else if (a == "--filter") {
      o.filter = next();
    } else if (a == "--sources") {
      o.sources = next();
    } else if (a == "--cap") {
      o.cap = std::stod(next());
    } else if (a == "--generate") {
      o.generate = true;
    } else if (a == "--quick") {
      o.quick = true;
    } else if (a == "--missing") {
      o.missingOnly = true;
    } else if (a == "--shard") {
      const std::string s = next();
      const auto slash = s.find('/');
      if (slash == std::string::npos) {
        usage();
      }
      o.shard = std::stoi(s.substr(0, slash));
      o.shards = std::stoi(s.substr(slash + 1));
      if (o.shards < 1 || o.shard < 0 || o.shard >= o.shards) {
        usage();
      }
    } else if (a == "--merge") {
      while (i + 1 < argc && argv[i + 1][0] != '-') {
        o.merge.push_back(argv[++i]);
      }
    } else {
      usage();
    }
  }
  return o;
}

const char* sourceKey(TrustSource s) {
  switch (s) {
    case TrustSource::formula:
      return "formula";
    case TrustSource::tree:
      return "tree";
    case TrustSource::fdAmerican:
      return "fdAmerican";
    case TrustSource::monteCarlo:
      return "monteCarlo";
    case TrustSource::bsBarrier:
      return "bsBarrier";
  }
  return "";
}

bool listed(const std::string& list, const char* key) {
  return ("," + list + ",").find(std::string(",") + key + ",") != std::string::npos;
}

bool chosen(const TrustCase& c, const Options& o) {
  if (!o.filter.empty() && c.id.find(o.filter) == std::string::npos && c.regime.find(o.filter) == std::string::npos) {
    return false;
  }
  if (!o.sources.empty() && !listed(o.sources, sourceKey(c.source))) {
    return false;
  }
  return true;
}

void upsert(std::vector<TrustReference>& rows, const TrustReference& r) {
  for (TrustReference& old : rows) {
    if (old.id == r.id) {
      old = r;
      return;
    }
  }
  rows.push_back(r);
}

// The rows in the table's order, unknown ids last.
void sortLikeCases(std::vector<TrustReference>& rows) {
  std::map<std::string, int> rank;
  int k = 0;
  for (const TrustCase& c : trustCases()) {
    rank[c.id] = k++;
  }
  std::stable_sort(rows.begin(), rows.end(), [&](const TrustReference& a, const TrustReference& b) {
    const int ra = rank.count(a.id) ? rank[a.id] : k;
    const int rb = rank.count(b.id) ? rank[b.id] : k;
    return ra < rb;
  });
}

// The FD ladder of a Feller-holding barrier row is kept under "<id>@fd", so
// that the single-threaded QuantLib processes compute it and the Monte Carlo,
// on its threads, only reads it.
std::string fdKey(const std::string& id) { return id + "@fd"; }

// The FD part of a barrier row when --sources names fdBarrier.
bool fdPartChosen(const TrustCase& c, const Options& o) {
  if (!listed(o.sources, "fdBarrier") || c.source != TrustSource::monteCarlo || !fellerHolds(c.model)) {
    return false;
  }
  if (c.id.size() > 2 && c.id.compare(c.id.size() - 2, 2, "-a") == 0) {
    return false;  // its base row's serves it
  }
  return o.filter.empty() || c.id.find(o.filter) != std::string::npos ||
         c.regime.find(o.filter) != std::string::npos;
}

const TrustReference* findRow(const std::vector<TrustReference>& rows, const std::string& id) {
  const auto it = std::find_if(rows.begin(), rows.end(), [&](const TrustReference& r) { return r.id == id; });
  return it == rows.end() ? nullptr : &*it;
}

TrustReference referenceOf(const TrustCase& c, bool quick, const std::vector<TrustReference>& rows) {
  switch (c.source) {
    case TrustSource::formula:
      return formulaReference(c);
    case TrustSource::tree:
      return treeReference(c);
    case TrustSource::bsBarrier:
      return blackScholesBarrierReference(c);
    case TrustSource::fdAmerican:
      return fdAmericanReference(c, quick);
    case TrustSource::monteCarlo:
      return barrierReference(c, quick, findRow(rows, fdKey(c.id)));
  }
  return {};
}

int generate(const Options& o) {
  std::vector<TrustReference> rows = readReferences(o.references);
  int k = 0;
  for (const TrustCase& c : trustCases()) {
    const bool fdPart = fdPartChosen(c, o);
    if (!fdPart && !chosen(c, o)) {
      continue;
    }
    const std::string id = fdPart ? fdKey(c.id) : c.id;
    if (o.missingOnly && findRow(rows, id) != nullptr) {
      continue;
    }
    if (k++ % o.shards != o.shard) {
      continue;
    }
    // A row ending in "-a" is its base row at another accuracy: the base's
    // reference, computed to the finer accuracy, serves it too.
    const std::string base = c.id.size() > 2 && c.id.compare(c.id.size() - 2, 2, "-a") == 0
                                 ? c.id.substr(0, c.id.size() - 2)
                                 : std::string();
    const TrustReference* known = base.empty() ? nullptr : findRow(rows, base);
    if (!fdPart && known != nullptr) {
      TrustReference r = *known;
      r.id = c.id;
      r.method = "as " + base + ": " + r.method;
      upsert(rows, r);
      std::printf("%-28s %.10g ± %.2g  (as %s)\n", c.id.c_str(), r.value, r.uncertainty, base.c_str());
      writeReferences(o.references, rows);
      continue;
    }
    try {
      TrustReference r = fdPart ? fdBarrierReference(c, o.quick) : referenceOf(c, o.quick, rows);
      r.id = id;
      std::printf("%-28s %.10g ± %.2g  (%.1f s) %s\n", id.c_str(), r.value, r.uncertainty, r.seconds,
                  r.method.c_str());
      upsert(rows, r);
    } catch (const std::exception& e) {
      std::printf("%-28s no reference: %s\n", id.c_str(), e.what());
    }
    std::fflush(stdout);
    sortLikeCases(rows);
    writeReferences(o.references, rows);
  }
  return 0;
}

int merge(const Options& o) {
  std::vector<TrustReference> rows = readReferences(o.references);
  for (const std::string& file : o.merge) {
    for (const TrustReference& r : readReferences(file)) {
      upsert(rows, r);
    }
  }
  // Rows the table no longer has go.
  std::vector<TrustReference> kept;
  for (const TrustReference& r : rows) {
    const std::string id = r.id.substr(0, r.id.find('@'));
    for (const TrustCase& c : trustCases()) {
      if (c.id == id) {
        kept.push_back(r);
        break;
      }
    }
  }
  sortLikeCases(kept);
  writeReferences(o.references, kept);
  return 0;
}

// One X_BrantelPrice cell through the scheme, stopped at the cap.
void price(TrustRow& row, double cap) {
  const TrustCase& c = row.c;
  const HestonSet& m = c.model;
  const Tarvik::MatrixPtr model = Tarvik::modelRange(
      {m.spot, m.rate, m.dividend, m.maturity, m.kappa, m.theta, m.sigma, m.rho, m.v0});
  Tarvik::MatrixPtr goal;  // null: the argument left out
  if (c.accuracy > 0) {
    goal = Tarvik::makeMatrix(1, 1);
    (*goal)(0, 0) = c.accuracy;
  }
  const auto start = std::chrono::steady_clock::now();
  auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
  const Tarvik::StopQuery stop = [&] { return elapsed() > cap; };
  try {
    const Tarvik::PriceAndGreeks p = Tarvik::priceWithGreeksRequest(c.product.c_str(), model, goal, c.callPut,
                                                                    c.strike, c.lower, c.upper, c.rebate, stop, "pde");
    row.price = p.price;
    row.estimate = p.error;
    row.grid[0] = p.grid.varianceIntervals;
    row.grid[1] = p.grid.logSpotIntervals;
    row.grid[2] = p.grid.timeSteps;
  } catch (const std::exception& e) {
    row.refused = true;
    row.text = e.what();
    if (elapsed() > cap) {
      row.text = "stopped by the bench at " + fixed("%.0f", cap) + " s: " + row.text;
    }
  }
  row.seconds = elapsed();
}

int table(Options o) {
  if (o.quick) {
    o.cap = std::min(o.cap, 5.0);
  }
  std::map<std::string, TrustReference> refs;
  for (const TrustReference& r : readReferences(o.references)) {
    refs[r.id] = r;
  }
  std::vector<TrustRow> rows;
  const auto start = std::chrono::steady_clock::now();
  for (const TrustCase& c : trustCases()) {
    if (!chosen(c, o)) {
      continue;
    }
    TrustRow row;
    row.c = c;
    const auto it = refs.find(c.id);
    if (it != refs.end()) {
      row.hasReference = true;
      row.reference = it->second;
    }
    price(row, o.cap);
    if (row.refused) {
      std::printf("%-28s refused after %.2f s: %s\n", c.id.c_str(), row.seconds, row.text.c_str());
    } else {
      std::printf("%-28s %.8g  error %.2g  estimate %.2g  accuracy %.2g  %.2f s\n", c.id.c_str(), row.price,
                  row.hasReference ? row.error() : 0.0, row.estimate, row.accuracy(), row.seconds);
    }
    std::fflush(stdout);
    rows.push_back(row);
  }
  const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const std::string header = "Run " + stamp() + "; " + std::to_string(rows.size()) + " rows in " +
                             fixed("%.0f", total) + " s on one thread, each pricing stopped at " +
                             fixed("%.0f", o.cap) + " s. References from `" + o.references + "`.";
  writeTrustReport(o.out, rows, header);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const Options o = parse(argc, argv);
  try {
    if (!o.merge.empty()) {
      return merge(o);
    }
    return o.generate ? generate(o) : table(o);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "brantel_bench_trust: %s\n", e.what());
    return 1;
  }
}
