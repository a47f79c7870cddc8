#pragma once

#include <cstdint>
#include <memory>

#include "VecMat/Vector.h"

namespace Tarvik {

// N + 1 increasing coordinates whose ends are exactly the bounds.
using StretchedGrid = std::shared_ptr<Vector>;

// g[i] = ((N - i)/N)·lower + (i/N)·upper, with g[0] = lower and g[N] = upper exactly.
VectorPtr uniformGrid(double lower, double upper, std::uint64_t intervals);

// Uniform when concentrationPoints is empty, otherwise dense around those points
// with clustering width concentration·(upper - lower); then anchored.
StretchedGrid makeStretchedGrid(double lower, double upper, std::uint64_t intervals, double concentration,
                                const VectorPtr& concentrationPoints, const VectorPtr& anchors,
                                const VectorPtr& midAnchors);

// Moves the nearest nodes onto the anchors (and about half a spacing above each
// mid-anchor), remapping linearly in between. Returns grid itself when no anchor
// lies strictly inside it.
VectorPtr anchorGrid(const VectorPtr& grid, const VectorPtr& anchors, const VectorPtr& midAnchors);

// The residual whose root is the grid's scale: integrates the grid density from
// lower with step h, the increments scaled by x, and returns g[N] - upper.
class GridMapResidual {
 public:
  GridMapResidual(Vector& grid, const Vector& points, const double& beta, const double& h, const double& upper)
      : grid_(grid), points_(points), beta_(beta), h_(h), upper_(upper) {}

  double operator()(double x) const;

 private:
  double density(double y) const;

  Vector& grid_;
  const Vector& points_;
  const double& beta_;
  const double& h_;
  const double& upper_;
};

}  // namespace Tarvik
