#pragma once

#include <string>
#include <vector>

#include "Convergence.h"

namespace bench {

// One pricing of one case by one method on one grid.
struct Row {
  std::string caseLabel;
  std::string method;  // "brantel" or "QuantLib FD"
  std::string grid;  // ours: variance x log-spot x steps; QuantLib: x x v x t
  int nodes = 0;
  int steps = 0;
  double price = 0;
  double error = 0;
  double seconds = 0;
  int runs = 0;
  double cyclesPerStep = -1;  // ours only
  int maxCycles = -1;
  int limitSteps = -1;
};

struct CaseSummary {
  std::string caseLabel;
  std::string kind;
  double reference = 0;
  std::string referenceNote;
  Reach ours[3];
  Reach peer[3];
};

extern const double targetErrors[3];

void writeCsv(const std::string& path, const std::vector<Row>& rows);
void writeSummaryCsv(const std::string& path, const std::vector<CaseSummary>& summaries);
void writeMarkdown(const std::string& path, const std::vector<Row>& rows, const std::vector<CaseSummary>& summaries,
                   const std::vector<std::string>& notes);

}  // namespace bench
