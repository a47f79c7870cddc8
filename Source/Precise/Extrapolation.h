#pragma once

#include <cstdint>
#include <vector>

#include "Precise/ReadOff.h"

namespace Tarvik {

// One rung of the ladder: the grid's multiple of the unit (its spacings and
// step scale as 1/multiple) and what it gave.
struct Rung {
  std::int32_t multiple = 0;
  NodeGreeks values;
};

// What the rungs so far say about the price.
struct LadderEstimate {
  NodeGreeks values;   // the best values: extrapolated when the order is stable
  double error = 0.0;  // the estimate of the price's error (infinite with one rung)
  double order = 0.0;  // the order observed over the last three rungs (0 when unknown)
  bool extrapolated = false;
  // False until four rungs have been compared: fewer may agree by chance.
  bool trusted = false;
};

// The order p with (P0 - P1)/(P1 - P2) = (h0^p - h1^p)/(h1^p - h2^p), h = 1/multiple;
// 0 when the differences change sign or vanish, or p is outside (0.25, 8).
double observedOrder(const Rung& a, const Rung& b, const Rung& c);

// Where the orders observed over the last two triples of rungs both lie in
// 1 to 3.5 and differ by at most 0.5, the price is extrapolated from the last
// two rungs with the last observed order (the greeks with order 2), and the
// error is estimated by the extrapolation's change from that of the rungs
// before plus its change over the order's doubt (the two orders' spread, at
// least 0.1). Otherwise the finest price stands and the estimate is twice the
// largest of the last three plain differences (one of them may be small where
// the error changes sign). Fewer than four rungs are not trusted.
//
// With orderMayExceedTwo the rungs may converge faster than second order
// before they settle (a variance direction without diffusion), and order 2
// may over-correct: the midpoint of the finest price and the order-2
// extrapolation is taken, with the whole correction as the estimate; there
// the orders must lie in 1.6 to 8.
LadderEstimate estimateFromRungs(const std::vector<Rung>& rungs, bool orderMayExceedTwo = false);

// The same with a stricter test of a settled order: the last three observed
// orders (five rungs) all within 0.3 of each other. For rungs that may wander
// (an American's), where two orders can agree by chance.
LadderEstimate estimateFromSettledRungs(const std::vector<Rung>& rungs);

// For rungs whose error wanders about a second-order trend (an American's:
// the exercise boundary falls differently between the nodes of each grid, and
// the observed orders are noise): order 2 always, from four rungs on where
// the last difference is no larger than the one before; the estimate is the
// extrapolation's change from that of the rungs before plus half its
// correction. Where the last two differences alternate in sign, the midpoint
// of the last two rungs with twice the last difference as the estimate.
// Otherwise as estimateFromRungs without an order.
LadderEstimate estimateAtSchemeOrder(const std::vector<Rung>& rungs);

}  // namespace Tarvik
