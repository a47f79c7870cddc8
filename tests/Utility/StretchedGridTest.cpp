/*
 * Checks the uniform grid, the stretched grid that clusters nodes around given points, and the
 * anchor step that shifts nodes onto given values. Small helpers turn plain lists into the
 * library's vectors, with an empty vector standing for no points. Bounds, anchors and grids that
 * must stay unchanged are compared exactly; nodes remapped between anchors are compared with a
 * rounding tolerance.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "Utility/StretchedGrid.h"

using namespace Tarvik;

namespace {

VectorPtr vectorOf(std::vector<double> values) {
  VectorPtr v = makeVector(values.size());
  for (std::size_t k = 0; k < values.size(); ++k) {
    (*v)[k] = values[k];
  }
  return v;
}

VectorPtr none() { return makeVector(0); }

// Equal neighbours fail too, so a collapsed interval is caught as well as a reversed one.
void expectStrictlyIncreasing(const Vector& g) {
  for (std::size_t i = 1; i < g.size; ++i) {
    EXPECT_LT(g[i - 1], g[i]) << "at node " << i;
  }
}

// True only for a runtime_error with the expected text. A normal return or another message gives
// false, and an exception of another type passes through to the test.
bool raisesTooClose(const VectorPtr& grid, const VectorPtr& anchors, const VectorPtr& midAnchors) {
  try {
    anchorGrid(grid, anchors, midAnchors);
  } catch (const std::runtime_error& e) {
    const std::string text = e.what();
    // rfind at position 0 is a prefix test. It fixes the wording and the source file name but
    // leaves the number after "Line" open, so the throw may move within its file.
    return text.rfind("Err: anchor points are too close @ StretchedGrid.cpp : Line ", 0) == 0 && text.back() == '\n';
  }
  return false;
}

}  // namespace

TEST(UniformGrid, FormulaAndExactEnds) {
  const double lower = 0.1;
  const double upper = 0.7;
  VectorPtr g = uniformGrid(lower, upper, 7);
  ASSERT_EQ(g->size, 8u);
  EXPECT_EQ((*g)[0], lower);
  EXPECT_EQ((*g)[7], upper);
  for (std::size_t i = 0; i < 8; ++i) {
    const double di = static_cast<double>(i);
    // Exact equality holds only if both sides round alike, so the expected value keeps this form
    // with two weights. At the ends the weights are exactly 1 and 0, which returns the bounds bit
    // for bit.
    EXPECT_EQ((*g)[i], ((7.0 - di) / 7.0) * lower + (di / 7.0) * upper);
  }
}

TEST(StretchedGrid, NoConcentrationPointsGivesTheUniformGrid) {
  VectorPtr uniform = uniformGrid(-1.0, 2.0, 10);
  // With no points to cluster at, the concentration must have no effect, whether small or large.
  for (double concentration : {0.01, 0.1, 5.0}) {
    VectorPtr g = makeStretchedGrid(-1.0, 2.0, 10, concentration, none(), none(), none());
    ASSERT_EQ(g->size, 11u);
    for (std::size_t i = 0; i < 11; ++i) {
      EXPECT_EQ((*g)[i], (*uniform)[i]);
    }
  }
}

TEST(StretchedGrid, EndsExactlyOnBoundsAndClustersAtPoints) {
  struct Case {
    double lower, upper;
    std::uint64_t intervals;
    std::vector<double> points;
  };
  // The rows also cover points in descending order and points lying on both bounds.
  const Case cases[] = {
      {4.0, 5.0, 40, {4.3}},
      {4.0, 5.0, 101, {4.6, 4.2}},
      {std::log(80.0), std::log(120.0), 60, {std::log(80.0), std::log(100.0), std::log(105.0), std::log(120.0)}},
      {-0.8, 0.8, 25, {0.1, 3.0}},  // a point outside the range still counts
  };
  for (const Case& c : cases) {
    VectorPtr g = makeStretchedGrid(c.lower, c.upper, c.intervals, 0.1, vectorOf(c.points), none(), none());
    ASSERT_EQ(g->size, c.intervals + 1);
    EXPECT_EQ((*g)[0], c.lower);
    EXPECT_EQ((*g)[c.intervals], c.upper);
    expectStrictlyIncreasing(*g);

    // The smallest spacing lies within one clustering width of a concentration point.
    const double beta = 0.1 * (c.upper - c.lower);
    // Intervals are named by their upper node, so the search starts at 1; on a tie the first one
    // is kept.
    std::size_t smallest = 1;
    for (std::size_t i = 1; i <= c.intervals; ++i) {
      if ((*g)[i] - (*g)[i - 1] < (*g)[smallest] - (*g)[smallest - 1]) {
        smallest = i;
      }
    }
    // In the first row the range is 1 wide, so the middle of the tightest interval must lie less
    // than 0.1 from 4.3.
    const double middle = 0.5 * ((*g)[smallest] + (*g)[smallest - 1]);
    double distance = INFINITY;
    for (double p : c.points) {
      distance = std::min(distance, std::abs(middle - p));
    }
    EXPECT_LT(distance, beta) << "smallest spacing at " << middle;
  }
}

TEST(StretchedGrid, SmallerConcentrationClustersMore) {
  VectorPtr point = vectorOf({0.5});
  VectorPtr wide = makeStretchedGrid(0.0, 1.0, 50, 0.5, point, none(), none());
  VectorPtr narrow = makeStretchedGrid(0.0, 1.0, 50, 0.02, point, none(), none());
  // By symmetry node 25 of the 50 intervals sits at the point 0.5, so this compares the spacing
  // right beside it. The number of nodes is the same in both grids, so tighter spacing there must
  // widen the first interval, as the next check expects.
  EXPECT_LT((*narrow)[25] - (*narrow)[24], (*wide)[25] - (*wide)[24]);
  EXPECT_GT((*narrow)[1] - (*narrow)[0], (*wide)[1] - (*wide)[0]);
}

TEST(StretchedGrid, ResidualRisesWithScaleAndRewritesTheGrid) {
  VectorPtr g = makeVector(11);
  (*g)[0] = 0.0;
  Vector points(1);
  points[0] = 0.5;
  const double beta = 0.1;
  const double h = 0.1;
  const double upper = 1.0;
  // The residual works on this grid itself: each call overwrites the nodes after the first, which
  // keeps the start value 0.
  GridMapResidual residual(*g, points, beta, h, upper);
  // At scale 0 the last node stays at the start value 0, so the residual is 0 - 1 = -1.
  EXPECT_EQ(residual(0.0), -1.0);
  EXPECT_EQ((*g)[10], 0.0);
  const double r1 = residual(1.0);
  const double r2 = residual(2.0);
  EXPECT_LT(r1, r2);
  // Holds because the call at scale 2 was the last one; the grid keeps the nodes of the latest
  // evaluation only.
  EXPECT_EQ(r2, (*g)[10] - upper);
  expectStrictlyIncreasing(*g);
}

TEST(AnchorGrid, NoAnchorInsideReturnsTheSameObject) {
  VectorPtr g = uniformGrid(0.0, 1.0, 10);
  // Compares the pointers, not the nodes: with nothing to anchor, the caller gets its own grid
  // back and shares it.
  EXPECT_EQ(anchorGrid(g, none(), none()), g);
  // Anchors on a bound or outside are ignored.
  EXPECT_EQ(anchorGrid(g, vectorOf({0.0, 1.0, -0.5, 3.0}), vectorOf({1.0, 0.0})), g);
  EXPECT_EQ(makeStretchedGrid(0.0, 1.0, 10, 0.1, none(), vectorOf({0.0}), none())->size, 11u);
}

TEST(AnchorGrid, AnchorsBecomeNodesWithLinearRemap) {
  VectorPtr g = uniformGrid(0.0, 1.0, 10);
  const std::vector<double> before(g->data, g->data + 11);
  // 0.33 is nearest to node 3 at 0.3 and 0.71 to node 7 at 0.7; the repeated 0.33 counts once.
  VectorPtr r = anchorGrid(g, vectorOf({0.33, 0.71, 0.33}), none());
  ASSERT_NE(r, g);
  ASSERT_EQ(r->size, 11u);
  EXPECT_EQ((*r)[3], 0.33);
  EXPECT_EQ((*r)[7], 0.71);
  EXPECT_EQ((*r)[0], 0.0);
  EXPECT_EQ((*r)[10], 1.0);
  expectStrictlyIncreasing(*r);
  // Between anchors the remap is linear in the base grid.
  EXPECT_NEAR((*r)[5], 0.33 + (0.5 - 0.3) * (0.71 - 0.33) / (0.7 - 0.3), 1e-15);
  // The base distance 0.2 is stretched by 0.29/0.3, which puts node 9 at about 0.9033.
  EXPECT_NEAR((*r)[9], 0.71 + (0.9 - 0.7) * (1.0 - 0.71) / (1.0 - 0.7), 1e-15);
  // The base grid is not modified.
  for (std::size_t i = 0; i < 11; ++i) {
    EXPECT_EQ((*g)[i], before[i]);
  }
}

TEST(AnchorGrid, TieGoesToTheUpperNode) {
  // These values are exact in binary, so 0.625 lies truly halfway between nodes 2 and 3 and the
  // tie does not hinge on rounding.
  VectorPtr g = vectorOf({0.0, 0.25, 0.5, 0.75, 1.0});
  VectorPtr r = anchorGrid(g, vectorOf({0.625}), none());
  EXPECT_EQ((*r)[3], 0.625);
  EXPECT_EQ((*r)[4], 1.0);
  // Everything below the anchor is scaled by 0.625/0.75, moving node 2 from 0.5 to about 0.4167.
  EXPECT_DOUBLE_EQ((*r)[2], 0.5 * 0.625 / 0.75);
}

TEST(AnchorGrid, MidAnchorLandsHalfASpacingBelowANode) {
  VectorPtr g = uniformGrid(0.0, 1.0, 10);
  VectorPtr r = anchorGrid(g, none(), vectorOf({0.42}));
  // Shifted to 0.42 + 0.05 = 0.47, whose nearest node is 5.
  EXPECT_DOUBLE_EQ((*r)[5], 0.47);
  // Node 4 moves to 0.4 · 0.47/0.5 = 0.376, so 0.42 falls close to 0.423, the middle of its
  // interval.
  EXPECT_GT(0.42, (*r)[4]);
  EXPECT_LT(0.42, (*r)[5]);

  // A value given as anchor and as mid-anchor counts only as a mid-anchor.
  VectorPtr both = anchorGrid(g, vectorOf({0.42}), vectorOf({0.42}));
  for (std::size_t i = 0; i < 11; ++i) {
    EXPECT_EQ((*both)[i], (*r)[i]);
  }
}

TEST(AnchorGrid, TooCloseCases) {
  VectorPtr g = uniformGrid(0.0, 1.0, 10);
  struct Case {
    const char* what;
    std::vector<double> anchors;
    std::vector<double> midAnchors;
  };
  // On this grid 0.04 is nearest to node 0, and 0.29 and 0.31 both to node 3. The mid-anchors move
  // up by 0.05 first: 0.93 becomes 0.98, nearest to the last node, 0.98 becomes 1.03, and 0.44
  // becomes 0.49, nearest to node 5, which 0.5 already takes.
  const Case cases[] = {
      {"anchor nearer to the first node", {0.04}, {}},
      {"two anchors nearest to one node", {0.29, 0.31}, {}},
      {"anchor nearest to the last node", {0.97}, {}},
      {"mid-anchor shifted onto the last node", {}, {0.93}},
      {"mid-anchor shifted past the upper bound", {}, {0.98}},
      {"anchor and shifted mid-anchor on one node", {0.5}, {0.44}},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(raisesTooClose(g, vectorOf(c.anchors), vectorOf(c.midAnchors))) << c.what;
  }
  // Duplicates count once, so they are not too close.
  EXPECT_FALSE(raisesTooClose(g, vectorOf({0.5, 0.5, 0.5}), none()));
}
