#pragma once

#include <string>
#include <vector>

#include "TrustCases.h"
#include "TrustReference.h"

namespace bench {

// One row of the table as priced.
struct TrustRow {
  TrustCase c;
  bool hasReference = false;
  TrustReference reference;
  bool refused = false;
  std::string text;  // the refusal's text
  double price = 0, estimate = 0, seconds = 0;
  int grid[3] = {0, 0, 0};  // variance, log-spot, time steps of the finest pricing

  double accuracy() const { return askedAccuracy(c); }
  double error() const { return price - reference.value; }
  // A reference whose uncertainty is above a third of the accuracy asked cannot judge the row.
  bool counted() const { return hasReference && reference.uncertainty <= accuracy() / 3.0; }
};

// trust.md (summary per regime, then every row) and trust.csv.
void writeTrustReport(const std::string& dir, const std::vector<TrustRow>& rows, const std::string& header);

}  // namespace bench
