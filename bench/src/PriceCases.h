#pragma once

#include <string>
#include <vector>

#include "BenchCases.h"

namespace bench {

// Where a case's true price comes from.
enum class ReferenceKind {
  hestonAnalytic,  // QuantLib's AnalyticHestonEngine
  givenLimit,  // a published limit, cross-checked against QuantLib's extrapolated FD ladder
  blackScholesAnalytic,  // vol of variance near 0 with v0 = θ: QuantLib's analytic double barrier engines
};

// One case of the X_BrantelPrice benchmark.
struct PriceCase {
  BenchCase contract;
  ReferenceKind reference = ReferenceKind::hestonAnalytic;
  double givenLimit = 0;  // the limit when reference == givenLimit
  double givenDigits = 0;  // half a unit of its last digit
  double quoted = 0;  // a true price quoted with the case (0: none), compared with ours in the notes
  // Side-by-side timing against QuantLib's FD engine; otherwise only in the
  // error-estimate table.
  bool sideBySide = false;
  // Families of QuantLib grids, each refined by about √2 per grid; the cheapest
  // grid from which a family stays within the target counts.
  std::vector<std::vector<PeerGrid>> peerFamilies;
  // The barrier options' practical QuantLib grid (400, 400, 200) ends the only
  // family and is priced once (full mode only).
  bool practicalLast = false;
};

// QuantLib's grid in its engines' argument order (tGrid, xGrid, vGrid).
PeerGrid peerGrid(int t, int x, int v);

// n grids from (t, x, v), each √2 finer in x and v than the one before, and in t too when asked.
std::vector<PeerGrid> peerFamily(double t, double x, double v, int n, bool refineTime = true);

std::vector<PriceCase> priceCases(bool quick);

}  // namespace bench
