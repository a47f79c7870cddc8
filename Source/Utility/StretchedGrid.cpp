/*
 * Lays out one-dimensional nodes between two bounds, evenly or crowded around given points, then
 * shifts nodes so that chosen values fall on them. The crowded grid integrates a local spacing
 * with Runge-Kutta steps while a root search finds the scale that brings the last node to the
 * upper bound. Search and result share one vector, which each residual evaluation overwrites. Both
 * kinds finish in anchorGrid.
 */
#include "Utility/StretchedGrid.h"

#include <boost/math/tools/roots.hpp>

#include <cmath>
#include <set>

#include "VecMat/ErrorText.h"

namespace Tarvik {

namespace {

// Index of the first of g[0..n-2] not below a, or n - 1 when there is none.
std::size_t firstNotBelow(const Vector& g, double a) {
  const std::size_t n = g.size;
  for (std::size_t k = 0; k + 1 < n; ++k) {
    if (g[k] >= a) {
      return k;
    }
  }
  return n - 1;
}

bool strictlyInside(const Vector& g, double a) { return g[0] < a && a < g[g.size - 1]; }

}  // namespace

VectorPtr uniformGrid(double lower, double upper, std::uint64_t intervals) {
  VectorPtr grid = makeVector(intervals + 1);
  const auto n = static_cast<double>(intervals);
  for (std::uint64_t i = 0; i <= intervals; ++i) {
    const auto di = static_cast<double>(i);
    (*grid)[i] = ((n - di) / n) * lower + (di / n) * upper;
  }
  (*grid)[0] = lower;
  (*grid)[intervals] = upper;
  return grid;
}

// The value acts as a local step length. With one point it is sqrt(beta² + d²): for beta 0.1 it is
// 0.1 at the point and about 1.005 at distance 1, so nodes crowd near the point.
double GridMapResidual::density(double y) const {
  double sum = 0.0;
  for (std::size_t p = 0; p < points_.size; ++p) {
    const double d = y - points_[p];
    sum += 1.0 / (beta_ * beta_ + d * d);
  }
  return 1.0 / std::sqrt(sum);
}

// Although const, each call rewrites grid_[1..n] through the reference; grid_[0] must already hold
// the lower bound. x scales the final increment only, not the stage offsets.
double GridMapResidual::operator()(double x) const {
  const std::size_t n = grid_.size - 1;
  for (std::size_t i = 1; i <= n; ++i) {
    const double y = grid_[i - 1];
    const double k1 = density(y);
    const double k2 = density(y + 0.5 * h_ * k1);
    const double k3 = density(y + 0.5 * h_ * k2);
    const double k4 = density(y + h_ * k3);
    grid_[i] = y + x * h_ * (k1 + 2.0 * k2 + 2.0 * k3 + k4) / 6.0;
  }
  return grid_[n] - upper_;
}

StretchedGrid makeStretchedGrid(double lower, double upper, std::uint64_t intervals, double concentration,
                                const VectorPtr& concentrationPoints, const VectorPtr& anchors,
                                const VectorPtr& midAnchors) {
  if (concentrationPoints->size == 0) {
    return anchorGrid(uniformGrid(lower, upper, intervals), anchors, midAnchors);
  }

  const double beta = (upper - lower) * concentration;
  const double h = 1.0 / static_cast<double>(intervals);
  VectorPtr grid = makeVector(intervals + 1);
  (*grid)[0] = lower;
  // The residual holds references, so copies made by the root finder still write into this grid,
  // and beta, h and upper must outlive it.
  GridMapResidual residual(*grid, *concentrationPoints, beta, h, upper);

  // 39 bits: the truncated |ln 1e-12 / ln 2|.
  boost::math::tools::eps_tolerance<double> tolerance(39);
  std::uintmax_t iterations = 100;
  const std::pair<double, double> bracket =
      boost::math::tools::bracket_and_solve_root(residual, 1.0, 2.0, true, tolerance, iterations);
  // The search's last evaluation need not be at the chosen scale, so the grid is filled once more
  // at the bracket's midpoint.
  residual(0.5 * (bracket.first + bracket.second));
  (*grid)[intervals] = upper;

  return anchorGrid(grid, anchors, midAnchors);
}

VectorPtr anchorGrid(const VectorPtr& grid, const VectorPtr& anchors, const VectorPtr& midAnchors) {
  const Vector& g = *grid;
  const std::size_t n = g.size;
  std::set<double> targets;

  for (std::size_t i = 0; i < anchors->size; ++i) {
    const double a = (*anchors)[i];
    if (strictlyInside(g, a)) {
      targets.insert(a);
    }
  }
  for (std::size_t i = 0; i < midAnchors->size; ++i) {
    const double m = (*midAnchors)[i];
    if (strictlyInside(g, m)) {
      // A value given as both anchor and mid-anchor is treated as a mid-anchor only.
      targets.erase(m);
      // Since g[0] < m, k is at least 1 and g[k - 1] exists.
      const std::size_t k = firstNotBelow(g, m);
      targets.insert(m + 0.5 * (g[k] - g[k - 1]));
    }
  }
  if (targets.empty()) {
    return grid;
  }
  // The upper end is a target too, so the stretch after the last anchor is remapped and the end
  // stays put.
  targets.insert(g[n - 1]);

  VectorPtr result = makeVector(n);
  Vector& r = *result;
  std::size_t s = 0;
  double w = g[0];
  for (const double a : targets) {
    const std::size_t t = firstNotBelow(g, a);
    // Nearest node, the upper one on a tie: on 0, 1, 2, 3, 4 the anchor 1.2 picks node 1 and 1.5
    // picks node 2.
    const std::size_t e = (g[t] - a > a - g[t - 1]) ? t - 1 : t;
    // Two targets on one node, or a first target nearest to node 0, would make the divisor below
    // zero.
    if (e == s) {
      raiseError("anchor points are too close");
    }
    for (std::size_t i = s; i <= e; ++i) {
      r[i] = w + (g[i] - g[s]) * (a - w) / (g[e] - g[s]);
    }
    r[e] = a;
    s = e;
    w = a;
  }
  return result;
}

}  // namespace Tarvik
