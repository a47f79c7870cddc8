#pragma once

#include "BenchCases.h"

namespace bench {

struct PeerRun {
  double price = 0;
  double seconds = 0;
  int runs = 0;
};

// FdHestonVanillaEngine (European or American exercise), FdHestonBarrierEngine
// for one barrier or FdHestonDoubleBarrierEngine (cash-or-nothing payoff for the
// no-touch) on QuantLib's own grid, Hundsdorfer ADI, no damping steps.
PeerRun runPeer(const BenchCase& c, const PeerGrid& g, double budget, int maxRuns);

// The semi-analytic Heston price of a vanilla case: Laguerre quadrature of order
// 144, and adaptive Gauss-Lobatto at 1e-12 for a cross-check.
double analyticVanilla(const BenchCase& c, bool lobatto);

}  // namespace bench
