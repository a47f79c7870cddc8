#include "Precise/Extrapolation.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Tarvik {

namespace {

// The scheme is second order; observed orders in this band are taken as its own.
constexpr double schemeOrder = 2.0;
// Measured on the desk sweep's rungs: from 1.3 no case left the tolerance and
// every estimate still covered its error, for a fifth of the sweep's time.
constexpr double lowestOrder = 1.3;
// From this order on a fiftieth of the correction covers the drift from 2;
// also the floor where the orders may exceed 2 (measured from there).
constexpr double firmOrder = 1.6;
constexpr double highestOrder = 3.2;
constexpr double highestObserved = 8.0;
// The share of the gap between the fitted-order and the order-2 extrapolations
// added to the fitted one's estimate: measured on the desk sweep's rungs, 0.1
// left the 5-year σ 1 call 1.3e-3 off at x6 for an estimate of 9.6e-4, 0.2 stopped
// it at x8 with a margin of 1.4; 0.3 stops it at x12 with a margin of 3.2.
constexpr double fittedGapShare = 0.3;

double spacing(const Rung& r) { return 1.0 / static_cast<double>(r.multiple); }

double ratioOf(const Rung& coarse, const Rung& fine) {
  return static_cast<double>(fine.multiple) / static_cast<double>(coarse.multiple);
}

double extrapolate(double coarse, double fine, double ratio, double order) {
  return fine + (fine - coarse) / (std::pow(ratio, order) - 1.0);
}

NodeGreeks extrapolated(const Rung& coarse, const Rung& fine, double order) {
  const double ratio = ratioOf(coarse, fine);
  NodeGreeks g;
  g.price = extrapolate(coarse.values.price, fine.values.price, ratio, order);
  g.delta = extrapolate(coarse.values.delta, fine.values.delta, ratio, order);
  g.gamma = extrapolate(coarse.values.gamma, fine.values.gamma, ratio, order);
  g.vega = extrapolate(coarse.values.vega, fine.values.vega, ratio, order);
  g.theta = extrapolate(coarse.values.theta, fine.values.theta, ratio, order);
  return g;
}

NodeGreeks midpoint(const NodeGreeks& a, const NodeGreeks& b) {
  NodeGreeks g;
  g.price = 0.5 * (a.price + b.price);
  g.delta = 0.5 * (a.delta + b.delta);
  g.gamma = 0.5 * (a.gamma + b.gamma);
  g.vega = 0.5 * (a.vega + b.vega);
  g.theta = 0.5 * (a.theta + b.theta);
  return g;
}

bool usable(double order, double floor, double ceiling) { return order >= floor && order <= ceiling; }

}  // namespace

double observedOrder(const Rung& a, const Rung& b, const Rung& c) {
  const double d1 = a.values.price - b.values.price;
  const double d2 = b.values.price - c.values.price;
  if (!(d1 * d2 > 0.0)) {
    return 0.0;
  }
  const double target = d1 / d2;
  const double h0 = spacing(a);
  const double h1 = spacing(b);
  const double h2 = spacing(c);
  auto ratioAt = [&](double p) { return (std::pow(h0, p) - std::pow(h1, p)) / (std::pow(h1, p) - std::pow(h2, p)); };
  double lo = 0.25;
  double hi = 8.0;
  if (target <= ratioAt(lo) || target >= ratioAt(hi)) {
    return 0.0;
  }
  for (int i = 0; i < 100; ++i) {
    const double mid = 0.5 * (lo + hi);
    if (ratioAt(mid) < target) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return 0.5 * (lo + hi);
}

LadderEstimate estimateFromRungs(const std::vector<Rung>& rungs, bool orderMayExceedTwo, bool fitRisingOrders) {
  LadderEstimate e;
  const std::size_t n = rungs.size();
  e.error = std::numeric_limits<double>::infinity();
  if (n == 0) {
    return e;
  }
  const Rung& last = rungs[n - 1];
  e.values = last.values;
  if (n == 1) {
    return e;
  }
  const Rung& before = rungs[n - 2];
  e.error = std::fabs(last.values.price - before.values.price);
  if (n == 2) {
    return e;
  }
  const Rung& first = rungs[n - 3];
  // Without a stable order the differences do not bound the error; twice the
  // larger of the last two is the margin kept.
  e.error = 2.0 * std::max(e.error, std::fabs(before.values.price - first.values.price));
  e.order = observedOrder(first, before, last);
  // Where the order may exceed 2 the higher orders count as well: the
  // differences then shrink at least as fast as second order.
  const double ceiling = orderMayExceedTwo ? highestObserved : highestOrder;
  const double floor = orderMayExceedTwo ? firmOrder : lowestOrder;
  // Three rungs may agree by chance (the coarsest are far from the limit): a
  // fourth is always asked for, and an order counts only where the three rungs
  // before show one in the band as well. (Trusting three rungs in the band kept
  // every price of the desk sweep within its estimate, but the greeks of the
  // ordinary call, then read off 16 x 48 x 8, missed their accuracy.)
  if (n == 3) {
    return e;
  }
  e.trusted = true;
  const double previousOrder = observedOrder(rungs[n - 4], first, before);
  if (!usable(e.order, floor, ceiling) || !usable(previousOrder, floor, ceiling)) {
    // From four rungs on, the larger of the last three differences.
    e.error = std::max(e.error, 2.0 * std::fabs(first.values.price - rungs[n - 4].values.price));
    return e;
  }
  const NodeGreeks now = extrapolated(before, last, schemeOrder);
  const NodeGreeks earlier = extrapolated(first, before, schemeOrder);
  // The change from the rung before may be small by chance: a fiftieth of the
  // correction made is added (it covers an order drifting from 2). Below 1.6
  // order 2 under-corrects: rungs of a pure order p need (computed for 1.3 to
  // 1.6) 0.33 to 0.09 of the correction added, and 0.5·(2 − p) covers them.
  const double slowest = std::min(e.order, previousOrder);
  const double share = slowest >= firmOrder ? 0.02 : 0.5 * (schemeOrder - slowest);
  e.values = now;
  e.error = std::fabs(now.price - earlier.price) + share * std::fabs(now.price - last.values.price);
  e.extrapolated = true;
  if (fitRisingOrders && !orderMayExceedTwo && previousOrder > schemeOrder && e.order > previousOrder) {
    // Orders above 2 that rise come from a space error below second order
    // cancelling a time error of the other sign (the 5-year σ 1 call: 2.15,
    // 2.20, 2.28, 2.33): order 2 then over-corrects and the observed order's
    // extrapolation lies nearer. (Orders that fall to 2 from above come from
    // higher-order terms, which order 2 removes.) The extrapolation whose
    // estimate is the smaller is kept; the greeks stay at order 2.
    const double ratio = ratioOf(before, last);
    const double fitted = extrapolate(before.values.price, last.values.price, ratio, e.order);
    const double fittedEarlier =
        extrapolate(first.values.price, before.values.price, ratioOf(first, before), previousOrder);
    const double fittedError =
        std::fabs(fitted - fittedEarlier) + fittedGapShare * std::fabs(fitted - now.price);
    if (fittedError < e.error) {
      e.values.price = fitted;
      e.error = fittedError;
    }
  }
  if (orderMayExceedTwo) {
    // The truth lies near the span from the finest price to the extrapolation
    // (measured on ten such cases, rungs x6 to x32: at -0.3 to 1.2 of the
    // correction from the finest price, whether the orders climbed or settled):
    // its midpoint is taken, and the whole correction is the estimate.
    e.values = midpoint(last.values, now);
    e.error = std::fabs(now.price - last.values.price);
  }
  return e;
}

}  // namespace Tarvik
