#include "Report.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace bench {

const double targetErrors[3] = {1e-2, 1e-3, 5e-4};

namespace {

std::string format(const char* pattern, double x) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, pattern, x);
  return buffer;
}

std::string reachText(const Reach& r) {
  if (std::isnan(r.seconds)) {
    return "not reached";
  }
  if (r.extrapolated) {
    return format("~%.3g s (extrap.)", r.seconds);
  }
  return (r.atFirstPoint ? "≤ " : "") + format("%.4g s", r.seconds);
}

std::string ratioText(const Reach& ours, const Reach& peer) {
  if (std::isnan(ours.seconds) || std::isnan(peer.seconds)) {
    return "–";
  }
  std::string text = format("%.3g", peer.seconds / ours.seconds);
  if (ours.extrapolated || peer.extrapolated) {
    return "~" + text + " (extrap.)";
  }
  // A bound on either side makes the ratio a bound too.
  if (ours.atFirstPoint && !peer.atFirstPoint) {
    text = "≥ " + text;
  } else if (peer.atFirstPoint && !ours.atFirstPoint) {
    text = "≤ " + text;
  } else if (peer.atFirstPoint && ours.atFirstPoint) {
    text = "~ " + text;
  }
  return text;
}

std::ofstream openFor(const std::string& path) {
  std::ofstream out(path);
  if (!out) {
    throw std::runtime_error("cannot write " + path);
  }
  return out;
}

}  // namespace

void writeCsv(const std::string& path, const std::vector<Row>& rows) {
  std::ofstream out = openFor(path);
  out << "case,method,grid,nodes,steps,price,error,seconds,runs,cycles_per_step,max_cycles,limit_steps\n";
  for (const Row& r : rows) {
    out << '"' << r.caseLabel << "\"," << r.method << ',' << r.grid << ',' << r.nodes << ',' << r.steps << ','
        << format("%.12g", r.price) << ',' << format("%.6e", r.error) << ',' << format("%.6g", r.seconds) << ','
        << r.runs << ',';
    if (r.cyclesPerStep >= 0) {
      out << format("%.2f", r.cyclesPerStep) << ',' << r.maxCycles << ',' << r.limitSteps;
    } else {
      out << ",,";
    }
    out << '\n';
  }
}

void writeSummaryCsv(const std::string& path, const std::vector<CaseSummary>& summaries) {
  std::ofstream out = openFor(path);
  out << "case,kind,reference,method,target_error,seconds,upper_bound,extrapolated\n";
  for (const CaseSummary& s : summaries) {
    for (int k = 0; k < 3; ++k) {
      for (const auto& [method, reach] : {std::pair{"brantel", s.ours[k]}, std::pair{"QuantLib FD", s.peer[k]}}) {
        out << '"' << s.caseLabel << "\"," << s.kind << ',' << format("%.12g", s.reference) << ',' << method << ','
            << targetErrors[k] << ',' << (std::isnan(reach.seconds) ? "" : format("%.6g", reach.seconds)) << ','
            << (reach.atFirstPoint ? 1 : 0) << ',' << (reach.extrapolated ? 1 : 0) << '\n';
      }
    }
  }
}

void writeMarkdown(const std::string& path, const std::vector<Row>& rows, const std::vector<CaseSummary>& summaries,
                   const std::vector<std::string>& notes) {
  std::ofstream out = openFor(path);
  out << "# Accuracy and speed against QuantLib\n\n";
  for (const std::string& note : notes) {
    out << note << "\n";
  }
  out << "\n## Time to reach an absolute price error\n\n"
         "Interpolated log-log along each ladder; \"≤\" marks a coarsest grid that is already below the error; "
         "\"extrap.\" a time beyond the finest grid, along the log-log line through the last two points. "
         "Speed-up = QuantLib's time / ours.\n\n"
         "| case | reference | ours 1e-2 | QuantLib 1e-2 | ours 1e-3 | QuantLib 1e-3 | speed-up 1e-3 | ours 5e-4 | "
         "QuantLib 5e-4 |\n|---|---|---|---|---|---|---|---|---|\n";
  for (const CaseSummary& s : summaries) {
    out << "| " << s.caseLabel << " | " << format("%.8f", s.reference) << " | " << reachText(s.ours[0]) << " | "
        << reachText(s.peer[0]) << " | " << reachText(s.ours[1]) << " | " << reachText(s.peer[1]) << " | "
        << ratioText(s.ours[1], s.peer[1]) << " | " << reachText(s.ours[2]) << " | " << reachText(s.peer[2]) << " |\n";
  }
  out << "\nReferences:\n\n";
  for (const CaseSummary& s : summaries) {
    out << "- " << s.caseLabel << ": " << s.referenceNote << "\n";
  }
  std::string current;
  for (const Row& r : rows) {
    if (r.caseLabel != current) {
      current = r.caseLabel;
      out << "\n## " << current << "\n\n"
          << "| method | grid | nodes | steps | price | error | time (s) | runs | GMRES cycles/step | max | at limit |\n"
          << "|---|---|---|---|---|---|---|---|---|---|---|\n";
    }
    out << "| " << r.method << " | " << r.grid << " | " << r.nodes << " | " << r.steps << " | "
        << format("%.8f", r.price) << " | " << format("%.2e", r.error) << " | " << format("%.4g", r.seconds) << " | "
        << r.runs << " | ";
    if (r.cyclesPerStep >= 0) {
      out << format("%.1f", r.cyclesPerStep) << " | " << r.maxCycles << " | " << r.limitSteps << " |\n";
    } else {
      out << "– | – | – |\n";
    }
  }
}

}  // namespace bench
