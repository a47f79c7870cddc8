#pragma once

#include <vector>

#include "PriceCases.h"

namespace bench {

// One QuantLib FD pricing of a ladder.
struct PeerPoint {
  PeerGrid grid{0, 0, 0};
  int family = 0;
  double price = 0;
  double error = 0;  // absolute, against the case's reference
  double seconds = 0;
  int runs = 0;
};

// What QuantLib's ladder says about one target error.
struct PeerReach {
  bool reached = false;  // `point` is the cheapest grid from which its family stays within the target
  PeerPoint point;
  // Not reached: the grid it would need, along the observed order of the best
  // family's last two grids, and its time at the cost per node-step of the last one.
  bool extrapolated = false;
  PeerGrid needed{0, 0, 0};
  double neededSeconds = 0;
  double order = 0;  // in the grid spacing
};

// Prices every family of the case (errors left at 0); the last grid of a family
// marked practicalLast is priced once.
std::vector<PeerPoint> runPeerLadder(const PriceCase& c, double budget, int maxRuns, bool log);

void setErrors(std::vector<PeerPoint>& points, double reference);

PeerReach peerReach(const std::vector<PeerPoint>& points, double target);

}  // namespace bench
