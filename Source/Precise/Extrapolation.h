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

// The scheme is second order. Where the orders observed over the last two
// triples of rungs are both in 1.3 to 3.2, the price (and the greeks) are
// extrapolated from the last two rungs with order 2, and the error is
// estimated by the extrapolation's change from the rung before plus a fiftieth
// of the correction (0.5·(2 − p) of it where an order p is below 1.6).
// With fitRisingOrders (measured on vanillas with variance diffusion), where
// both orders exceed 2 and the later is the higher, the price may instead
// be extrapolated with the observed orders, its estimate the change from the
// rung before plus 0.3 of its gap to the order-2 price; the smaller estimate
// is kept. Otherwise the finest price
// stands and the estimate is twice the largest of the last three plain
// differences (one of them may be small where the error changes sign). Fewer
// than four rungs are not trusted.
//
// With orderMayExceedTwo the rungs may converge faster than second order
// before they settle (a variance direction without diffusion), and order 2
// may over-correct: the midpoint of the finest price and the extrapolation is
// taken, with the whole correction as the estimate; there the orders must lie
// in 1.6 to 8.
LadderEstimate estimateFromRungs(const std::vector<Rung>& rungs, bool orderMayExceedTwo = false,
                                 bool fitRisingOrders = false);

}  // namespace Tarvik
