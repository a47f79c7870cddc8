#pragma once

#include <limits>
#include <string>
#include <vector>

#include "PeerLadder.h"
#include "PreciseEngine.h"
#include "PriceCases.h"

namespace bench {

// One X_BrantelPrice pricing of a case at one accuracy (0: the argument left out).
struct PreciseRow {
  double accuracy = 0;
  PreciseRun run;
  double error = 0;  // true error against the reference
};

// One X_BrantelPrice pricing on a fixed grid.
struct FixedRow {
  Tarvik::GridSize grid;
  PreciseRun run;
  double error = 0;
};

struct PriceSummary {
  PriceCase c;
  double reference = 0;
  double referenceUncertainty = 0;  // half a unit of a published limit's last digit
  std::string referenceNote;
  // QuantLib's ladder extrapolated in powers of h, for the barrier cases (NaN otherwise).
  double peerLimit = std::numeric_limits<double>::quiet_NaN();
  std::vector<PeerPoint> peer;
  PeerReach reach;  // QuantLib at the target error
  std::vector<PreciseRow> ours;  // the target as a number first, then the default, then tighter ones
  std::vector<FixedRow> fixed;  // side-by-side cases: the ladder's rungs priced alone
};

struct RunInfo {
  bool quick = false;
  double target = 1e-3;
  double budget = 0;
  int runs = 0;
  std::string started;  // date and load average
  std::string finished;
  std::string quantLibVersion;
};

void writePriceCsv(const std::string& path, const std::vector<PriceSummary>& summaries);
void writePriceMarkdown(const std::string& path, const std::vector<PriceSummary>& summaries, const RunInfo& info);

}  // namespace bench
