#include "Precise/Extrapolation.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Tarvik {

namespace {

// The greeks are extrapolated with the scheme's order.
constexpr double schemeOrder = 2.0;
// Observed orders taken as a settled convergence: measured on 129 scheme
// vanillas over market models (σ to 4, Feller ratios to 0.05, a week to ten
// years), orders of 1.5 to 1.7 are the scheme's own where 2κθ < σ² (the
// variance's law is singular at 0) and above 2 where a space error cancels a
// time error; one fixed order mis-corrects either.
constexpr double lowestOrder = 1.0;
constexpr double highestOrder = 3.5;
// The two orders of a settled ladder differ by at most this.
constexpr double orderSpread = 0.5;
// The order's uncertainty is at least this: the extrapolation's change over
// the order ± this much is part of the estimate.
constexpr double orderDoubt = 0.1;
// Where the orders may exceed 2 (a variance without diffusion).
constexpr double firmOrder = 1.6;
constexpr double highestObserved = 8.0;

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

LadderEstimate estimateFromRungs(const std::vector<Rung>& rungs, bool orderMayExceedTwo) {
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
  // Without a settled order the differences do not bound the error; twice the
  // larger of the last two is the margin kept.
  e.error = 2.0 * std::max(e.error, std::fabs(before.values.price - first.values.price));
  e.order = observedOrder(first, before, last);
  // Three rungs may agree by chance (the coarsest are far from the limit): a
  // fourth is always asked for, and an order counts only where the three rungs
  // before show one that agrees with it.
  if (n == 3) {
    return e;
  }
  e.trusted = true;
  const double previousOrder = observedOrder(rungs[n - 4], first, before);
  const double ceiling = orderMayExceedTwo ? highestObserved : highestOrder;
  const double floor = orderMayExceedTwo ? firmOrder : lowestOrder;
  const bool settled = usable(e.order, floor, ceiling) && usable(previousOrder, floor, ceiling) &&
                       (orderMayExceedTwo || std::fabs(e.order - previousOrder) <= orderSpread);
  if (!settled) {
    // From four rungs on, the larger of the last three differences.
    e.error = std::max(e.error, 2.0 * std::fabs(first.values.price - rungs[n - 4].values.price));
    return e;
  }
  e.extrapolated = true;
  if (orderMayExceedTwo) {
    // The rungs may converge faster than second order before they settle, and
    // order 2 may over-correct. The truth lies near the span from the finest
    // price to the order-2 extrapolation (measured on ten such cases, rungs x6
    // to x32: at -0.3 to 1.2 of the correction from the finest price, whether
    // the orders climbed or settled): its midpoint is taken, and the whole
    // correction is the estimate.
    const NodeGreeks now = extrapolated(before, last, schemeOrder);
    e.values = midpoint(last.values, now);
    e.error = std::fabs(now.price - last.values.price);
    return e;
  }
  // The price with the observed order; its estimate is the change from the
  // extrapolation of the rungs before (with their order) plus the change over
  // the order's doubt (the spread of the two orders, at least orderDoubt).
  const double ratio = ratioOf(before, last);
  auto priceWithOrder = [&](double p) { return extrapolate(before.values.price, last.values.price, ratio, p); };
  const double price = priceWithOrder(e.order);
  const double earlier =
      extrapolate(first.values.price, before.values.price, ratioOf(first, before), previousOrder);
  const double doubt = std::max(orderDoubt, std::fabs(e.order - previousOrder));
  const double orderChange =
      0.5 * std::fabs(priceWithOrder(std::max(e.order - doubt, 0.5 * lowestOrder)) - priceWithOrder(e.order + doubt));
  e.values = extrapolated(before, last, schemeOrder);
  e.values.price = price;
  e.error = std::fabs(price - earlier) + orderChange;
  return e;
}

LadderEstimate estimateFromSettledRungs(const std::vector<Rung>& rungs) {
  LadderEstimate e = estimateFromRungs(rungs);
  const std::size_t n = rungs.size();
  if (!e.extrapolated) {
    return e;
  }
  constexpr double settledSpread = 0.3;
  bool settled = n >= 5;
  if (settled) {
    const double orders[3] = {observedOrder(rungs[n - 5], rungs[n - 4], rungs[n - 3]),
                              observedOrder(rungs[n - 4], rungs[n - 3], rungs[n - 2]), e.order};
    const auto [lo, hi] = std::minmax({orders[0], orders[1], orders[2]});
    settled = usable(lo, lowestOrder, highestOrder) && hi - lo <= settledSpread;
  }
  if (!settled) {
    e.values = rungs[n - 1].values;
    e.extrapolated = false;
    e.error = std::numeric_limits<double>::infinity();
  }
  return e;
}

LadderEstimate estimateAtSchemeOrder(const std::vector<Rung>& rungs) {
  LadderEstimate e = estimateFromRungs(rungs);
  const std::size_t n = rungs.size();
  if (n < 4) {
    return e;
  }
  const Rung& last = rungs[n - 1];
  const Rung& before = rungs[n - 2];
  const Rung& first = rungs[n - 3];
  e.values = last.values;
  e.extrapolated = false;
  const double lastChange = std::fabs(last.values.price - before.values.price);
  const double change = std::fabs(before.values.price - first.values.price);
  const double plain = 2.0 * std::max({lastChange, change, std::fabs(first.values.price - rungs[n - 4].values.price)});
  if (lastChange > change) {
    e.error = plain;
    return e;
  }
  const double d1 = before.values.price - first.values.price;
  const double d2 = last.values.price - before.values.price;
  if (d1 * d2 < 0.0) {
    // Differences of alternating sign: the uneven part leads and the order-2
    // extrapolation would only magnify it. The midpoint of the last two rungs,
    // twice the last swing as the estimate: the swing alone brackets an
    // uneven part about a fixed limit, not the second-order trend beneath it
    // (the DAX fit's 343-day put K 1.1 S: midpoint 639.9126 at x24, the x32
    // rung 639.9019 and still falling, 0.014 to 0.017 below it).
    e.values = midpoint(before.values, last.values);
    e.error = 2.0 * lastChange;
    return e;
  }
  const NodeGreeks now = extrapolated(before, last, schemeOrder);
  const NodeGreeks earlier = extrapolated(first, before, schemeOrder);
  e.values = now;
  e.order = schemeOrder;
  e.extrapolated = true;
  e.error = std::fabs(now.price - earlier.price) + 0.5 * std::fabs(now.price - last.values.price);
  return e;
}

}  // namespace Tarvik
