#include "PeerLadder.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "QuantLibEngines.h"

namespace bench {

std::vector<PeerPoint> runPeerLadder(const PriceCase& c, double budget, int maxRuns, bool log) {
  std::vector<PeerPoint> points;
  for (std::size_t f = 0; f < c.peerFamilies.size(); ++f) {
    const std::vector<PeerGrid>& grids = c.peerFamilies[f];
    for (std::size_t k = 0; k < grids.size(); ++k) {
      const bool once = c.practicalLast && k + 1 == grids.size();
      const PeerRun r = runPeer(c.contract, grids[k], once ? 0.0 : budget, once ? 1 : maxRuns);
      points.push_back({grids[k], static_cast<int>(f), r.price, 0, r.seconds, r.runs});
      if (log) {
        std::fprintf(stderr, "%s QuantLib (t %d, x %d, v %d): %.8f in %.4g s (%d runs)\n", c.contract.label.c_str(),
                     grids[k].t, grids[k].x, grids[k].v, r.price, r.seconds, r.runs);
      }
    }
  }
  return points;
}

void setErrors(std::vector<PeerPoint>& points, double reference) {
  for (PeerPoint& p : points) {
    p.error = std::fabs(p.price - reference);
  }
}

PeerReach peerReach(const std::vector<PeerPoint>& points, double target) {
  PeerReach reach;
  const PeerPoint* bestLast = nullptr;
  const PeerPoint* beforeBestLast = nullptr;
  for (std::size_t k = 0; k < points.size(); ++k) {
    const bool lastOfFamily = k + 1 == points.size() || points[k + 1].family != points[k].family;
    if (!lastOfFamily) {
      continue;
    }
    // Walk back while the family stays within the target.
    std::size_t first = k + 1;
    while (first > 0 && points[first - 1].family == points[k].family && points[first - 1].error <= target) {
      --first;
    }
    if (first <= k && (!reach.reached || points[first].seconds < reach.point.seconds)) {
      reach.reached = true;
      reach.point = points[first];
    }
    if (k > 0 && points[k - 1].family == points[k].family && (!bestLast || points[k].error < bestLast->error)) {
      bestLast = &points[k];
      beforeBestLast = &points[k - 1];
    }
  }
  if (reach.reached || !bestLast) {
    return reach;
  }
  const PeerPoint& a = *beforeBestLast;
  const PeerPoint& b = *bestLast;
  const double refinement = static_cast<double>(b.grid.x) / a.grid.x;
  reach.order = std::log(a.error / b.error) / std::log(refinement);
  if (!(reach.order > 0)) {
    return reach;
  }
  const double factor = std::pow(b.error / target, 1.0 / reach.order);
  const bool refinesTime = b.grid.t != a.grid.t;
  reach.extrapolated = true;
  reach.needed = {static_cast<int>(std::lround(b.grid.x * factor)), static_cast<int>(std::lround(b.grid.v * factor)),
                  refinesTime ? static_cast<int>(std::lround(b.grid.t * factor)) : b.grid.t};
  reach.neededSeconds = b.seconds * std::pow(factor, refinesTime ? 3.0 : 2.0);
  return reach;
}

}  // namespace bench
