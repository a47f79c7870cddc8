#include "Precise/KeyedGrid.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numeric>

#include "VecMat/ErrorText.h"

namespace Tarvik {

KeyedGridMap::KeyedGridMap(double lower_, double upper_, std::vector<GridPeak> peaks_, double background_,
                           const std::vector<double>& keys_, std::int32_t unitIntervals)
    : lower(lower_), upper(upper_), peaks(std::move(peaks_)), background(background_), unit(unitIntervals) {
  const double tiny = 1e-9 * (upper - lower);
  keys.push_back(lower);
  std::vector<double> inner;
  for (const double k : keys_) {
    if (k > lower + tiny && k < upper - tiny) {
      inner.push_back(k);
    }
  }
  std::sort(inner.begin(), inner.end());
  for (const double k : inner) {
    if (k - keys.back() > tiny) {
      keys.push_back(k);
    }
  }
  keys.push_back(upper);
  const double total = cumulative(upper);
  for (const double k : keys) {
    keyLevels.push_back(cumulative(k) / total);
  }
  if (unit < segmentCount()) {
    unit = segmentCount();
  }
  unitCounts = shares(unit);
}

double KeyedGridMap::density(double x) const {
  double sum = background / (upper - lower);
  for (const GridPeak& p : peaks) {
    const double d = x - p.position;
    sum += 1.0 / std::sqrt(p.width * p.width + d * d);
  }
  return sum;
}

double KeyedGridMap::cumulative(double x) const {
  double sum = background * (x - lower) / (upper - lower);
  for (const GridPeak& p : peaks) {
    sum += std::asinh((x - p.position) / p.width) - std::asinh((lower - p.position) / p.width);
  }
  return sum;
}

// The x in [a, b] with cumulative(x) = target: Newton steps kept inside a
// shrinking bracket, bisection when a step leaves it.
double KeyedGridMap::inverse(double target, double a, double b) const {
  double x = 0.5 * (a + b);
  for (int i = 0; i < 200; ++i) {
    const double f = cumulative(x) - target;
    if (f > 0.0) {
      b = x;
    } else {
      a = x;
    }
    double next = x - f / density(x);
    if (!(next > a && next < b)) {
      next = 0.5 * (a + b);
    }
    if (std::fabs(next - x) <= 1e-15 * (upper - lower) || b - a <= 1e-15 * (upper - lower)) {
      return next;
    }
    x = next;
  }
  return x;
}

// Largest-remainder shares of `intervals` among the segments, at least one each.
std::vector<std::int32_t> KeyedGridMap::shares(std::int32_t intervals) const {
  const auto n = static_cast<std::size_t>(segmentCount());
  std::vector<std::int32_t> counts(n, 1);
  const std::int32_t spare = intervals - static_cast<std::int32_t>(n);
  if (spare <= 0) {
    return counts;
  }
  std::vector<double> exact(n);
  std::vector<double> remainder(n);
  std::int32_t given = 0;
  for (std::size_t s = 0; s < n; ++s) {
    exact[s] = static_cast<double>(intervals) * (keyLevels[s + 1] - keyLevels[s]) - 1.0;
    const double whole = std::max(0.0, std::floor(exact[s]));
    counts[s] += static_cast<std::int32_t>(whole);
    given += static_cast<std::int32_t>(whole);
    remainder[s] = exact[s] - whole;
  }
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&remainder](std::size_t i, std::size_t j) { return remainder[i] > remainder[j]; });
  for (std::size_t i = 0; given < spare; i = (i + 1) % n) {
    ++counts[order[i]];
    ++given;
  }
  for (std::size_t i = n - 1; given > spare; i = (i + n - 1) % n) {
    if (counts[order[i]] > 1) {
      --counts[order[i]];
      --given;
    }
  }
  return counts;
}

std::vector<double> KeyedGridMap::gridOf(const std::vector<std::int32_t>& counts) const {
  // Whole counts put key s at the fraction t_s of the nodes instead of its share
  // of the density, keyLevels[s]. A monotone C¹ cubic through (t_s, keyLevels[s])
  // maps the one onto the other, so the spacing changes smoothly through every
  // key point: a jump in spacing there would cost a first-order error at the
  // node where the price is read.
  const std::size_t segments = keys.size() - 1;
  std::int32_t n = 0;
  for (const std::int32_t c : counts) {
    n += c;
  }
  std::vector<double> t(keys.size(), 0.0);
  for (std::size_t s = 0; s < segments; ++s) {
    t[s + 1] = t[s] + static_cast<double>(counts[s]) / n;
  }
  t[segments] = 1.0;
  std::vector<double> slope(segments);
  for (std::size_t s = 0; s < segments; ++s) {
    slope[s] = (keyLevels[s + 1] - keyLevels[s]) / (t[s + 1] - t[s]);
  }
  // Fritsch-Carlson end slopes: the harmonic mean of the neighbours' slopes
  // inside, the segment's own slope at the two ends.
  std::vector<double> tangent(keys.size());
  tangent[0] = slope[0];
  tangent[segments] = slope[segments - 1];
  for (std::size_t s = 1; s < segments; ++s) {
    tangent[s] = 2.0 / (1.0 / slope[s - 1] + 1.0 / slope[s]);
  }

  const double total = cumulative(upper);
  std::vector<double> g;
  g.push_back(lower);
  for (std::size_t s = 0; s < segments; ++s) {
    const std::int32_t c = counts[s];
    const double width = t[s + 1] - t[s];
    for (std::int32_t l = 1; l < c; ++l) {
      const double u = static_cast<double>(l) / c;
      const double h00 = (1.0 + 2.0 * u) * (1.0 - u) * (1.0 - u);
      const double h10 = u * (1.0 - u) * (1.0 - u);
      const double h01 = u * u * (3.0 - 2.0 * u);
      const double h11 = u * u * (u - 1.0);
      const double level =
          h00 * keyLevels[s] + h10 * width * tangent[s] + h01 * keyLevels[s + 1] + h11 * width * tangent[s + 1];
      g.push_back(inverse(level * total, keys[s], keys[s + 1]));
    }
    g.push_back(keys[s + 1]);
  }
  for (std::size_t i = 1; i < g.size(); ++i) {
    if (!(g[i - 1] < g[i])) {
      raiseError("the grid is too fine for double precision");
    }
  }
  return g;
}

double KeyedGridMap::smallestUnitShare() const {
  double smallest = static_cast<double>(unit);
  for (std::size_t s = 0; s + 1 < keyLevels.size(); ++s) {
    smallest = std::min(smallest, static_cast<double>(unit) * (keyLevels[s + 1] - keyLevels[s]));
  }
  return smallest;
}

std::vector<double> KeyedGridMap::grid(std::int32_t multiple) const {
  std::vector<std::int32_t> counts = unitCounts;
  for (std::int32_t& c : counts) {
    c *= multiple;
  }
  return gridOf(counts);
}

std::vector<double> KeyedGridMap::gridWithIntervals(std::int32_t intervals) const { return gridOf(shares(intervals)); }

std::size_t nodeIndexOf(const std::vector<double>& grid, double x) {
  const auto it = std::lower_bound(grid.begin(), grid.end(), x);
  if (it == grid.end() || *it != x) {
    raiseError("a key point is not on the grid");
  }
  return static_cast<std::size_t>(it - grid.begin());
}

}  // namespace Tarvik
