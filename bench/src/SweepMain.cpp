// The desk sweep: every case priced by X_BrantelPrice at an absolute accuracy
// of 1e-3 × spot/100, with its true error and estimate, and the hard regimes
// side by side with QuantLib's cheapest grid that stays within the same
// error. One line a case on stdout, tab-separated; the sum of our times last.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <string>

#include "PeerLadder.h"
#include "PreciseEngine.h"
#include "QuantLibEngines.h"
#include "SweepCases.h"

using namespace bench;

int main(int argc, char** argv) {
  std::string filter;
  bool peers = true;
  int runs = 3;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--filter" && i + 1 < argc) {
      filter = argv[++i];
    } else if (a == "--no-peer") {
      peers = false;
    } else if (a == "--runs" && i + 1 < argc) {
      runs = std::atoi(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: brantel_bench_sweep [--filter TEXT] [--no-peer] [--runs N]\n");
      return 2;
    }
  }
  std::string load;
  std::getline(std::ifstream("/proc/loadavg"), load);
  std::printf("# load average %s\n", load.c_str());
  std::printf("case\tours s\terror\testimate\test/err\tgrid\tQuantLib grid\tQuantLib s\tQuantLib error\tratio\n");
  double total = 0;
  for (const PriceCase& c : sweepCases()) {
    if (!filter.empty() && c.contract.label.find(filter) == std::string::npos) {
      continue;
    }
    const double target = 1e-5 * c.contract.model.spot;
    const double reference = analyticVanilla(c.contract, false);
    const PreciseRun ours = runPrecise(c.contract, target, 20.0, runs);
    const double error = std::fabs(ours.result.price - reference);
    total += ours.seconds;
    std::string peer = "\t\t\t";
    double ratio = 0;
    if (peers && c.sideBySide) {
      std::vector<PeerPoint> points;
      std::string peerFailure;
      try {
        points = runPeerLadder(c, 20.0, runs, false);
      } catch (const std::exception& e) {
        // QuantLib's variance mesher can end below v0 (v0 far above θ).
        peerFailure = e.what();
      }
      setErrors(points, reference);
      const PeerReach reach = peerReach(points, target);
      if (!peerFailure.empty()) {
        peer = "cannot price: " + peerFailure + "\t\t\t";
      } else if (reach.reached) {
        char text[128];
        std::snprintf(text, sizeof text, "(%d, %d, %d)\t%.4g\t%.2e\t", reach.point.grid.t, reach.point.grid.x,
                      reach.point.grid.v, reach.point.seconds, reach.point.error);
        peer = text;
        ratio = reach.point.seconds / ours.seconds;
      } else {
        peer = "not reached\t\t\t";
      }
    }
    const auto& g = ours.result.grid;
    std::printf("%s\t%.4g\t%.2e\t%.2e\t%.2f\t%dx%dx%d\t%s%.3g%s\n", c.contract.label.c_str(), ours.seconds, error,
                ours.result.error, ours.result.error / error, g.varianceIntervals, g.logSpotIntervals, g.timeSteps,
                peer.c_str(), ratio, ours.failure.empty() ? "" : ("\tfailed: " + ours.failure).c_str());
    std::fflush(stdout);
  }
  std::printf("sum of our times\t%.4g\n", total);
  return 0;
}
