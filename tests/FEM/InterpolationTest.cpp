#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "FEM/Interpolation.h"
#include "FEM/Mesh.h"
#include "FemTestSupport.h"

using namespace Tarvik;
using fem_test::unevenLogSpotGrid;
using fem_test::unevenVarianceGrid;
using fem_test::vectorOf;

namespace {

double linear(double v, double x) { return 0.75 - 2.5 * v + 1.25 * x; }

// Failure text of the numerical core for a raise in the interpolation source.
bool raisesInterpolationFailed(const Mesh& mesh, const VectorPtr& values, double v, double x) {
  try {
    interpolateAt(mesh, values, v, x);
  } catch (const std::runtime_error& e) {
    static const std::regex text("Err: interpolation failed @ Interpolation\\.cpp : Line [0-9]+\n");
    return std::regex_match(std::string(e.what()), text);
  }
  return false;
}

class InterpolationTest : public ::testing::Test {
 protected:
  InterpolationTest() : mesh(buildMesh(unevenVarianceGrid(), unevenLogSpotGrid())) {
    linearValues = makeVector(mesh.nodes.size());
    roughValues = makeVector(mesh.nodes.size());
    for (const MeshNode& n : mesh.nodes) {
      const auto i = static_cast<std::size_t>(n.index);
      (*linearValues)[i] = linear(n.variance, n.logSpot);
      // Far from linear, so each node's own value is recognisable.
      (*roughValues)[i] = std::sin(3.0 * n.index) + 0.1 * n.index * n.index;
    }
  }
  double vMin() const { return (*mesh.varianceGrid)[0]; }
  double vMax() const { return (*mesh.varianceGrid)[mesh.varianceGrid->size - 1]; }
  double xMin() const { return (*mesh.logSpotGrid)[0]; }
  double xMax() const { return (*mesh.logSpotGrid)[mesh.logSpotGrid->size - 1]; }

  Mesh mesh;
  VectorPtr linearValues;
  VectorPtr roughValues;
};

}  // namespace

TEST_F(InterpolationTest, ReproducesALinearFunctionInsideElements) {
  // Points strictly inside every element, at several barycentric positions.
  const double weights[][3] = {{1.0 / 3, 1.0 / 3, 1.0 / 3}, {0.7, 0.2, 0.1}, {0.05, 0.05, 0.9}, {0.1, 0.6, 0.3}};
  for (const MeshElement& e : mesh.elements) {
    for (const auto& w : weights) {
      const double v = w[0] * e.nodes[0]->variance + w[1] * e.nodes[1]->variance + w[2] * e.nodes[2]->variance;
      const double x = w[0] * e.nodes[0]->logSpot + w[1] * e.nodes[1]->logSpot + w[2] * e.nodes[2]->logSpot;
      EXPECT_NEAR(interpolateAt(mesh, linearValues, v, x), linear(v, x), 1e-13) << "at " << v << ", " << x;
    }
  }
}

TEST_F(InterpolationTest, InsideAnElementWeighsItsThreeNodes) {
  // Centroid of element 2c+1 of cell c = 1: its own nodes, not a neighbour's.
  const MeshElement& e = mesh.elements[3];
  const double v = (e.nodes[0]->variance + e.nodes[1]->variance + e.nodes[2]->variance) / 3.0;
  const double x = (e.nodes[0]->logSpot + e.nodes[1]->logSpot + e.nodes[2]->logSpot) / 3.0;
  double expected = 0.0;
  for (const MeshNode* n : e.nodes) {
    expected += (*roughValues)[static_cast<std::size_t>(n->index)] / 3.0;
  }
  EXPECT_NEAR(interpolateAt(mesh, roughValues, v, x), expected, 1e-12);
}

TEST_F(InterpolationTest, AtEveryNodeGivesThatNodesValue) {
  // Includes the four corners of the rectangle: bounds are closed.
  for (const MeshNode& n : mesh.nodes) {
    EXPECT_NEAR(interpolateAt(mesh, roughValues, n.variance, n.logSpot),
                (*roughValues)[static_cast<std::size_t>(n.index)], 1e-12)
        << "node " << n.index;
  }
}

TEST_F(InterpolationTest, PointsOnEdgesAreInside) {
  // The grids hold binary fractions, so these weights are exactly 0, ½ or 1.
  const std::size_t V = mesh.logSpotGrid->size;
  auto value = [this](std::size_t n) { return (*roughValues)[n]; };
  struct EdgePoint {
    double v, x;
    std::size_t a, b;  // the two nodes whose mean is the value there
  };
  const double v1 = (*mesh.varianceGrid)[1];
  const double x1 = (*mesh.logSpotGrid)[1];
  const double x2 = (*mesh.logSpotGrid)[2];
  const std::vector<EdgePoint> points = {
      {vMin(), 0.5 * (x1 + x2), 1, 2},                        // on the lowest variance side
      {vMax(), 0.5 * (x1 + x2), (mesh.varianceGrid->size - 1) * V + 1, (mesh.varianceGrid->size - 1) * V + 2},
      {0.5 * (vMin() + v1), xMin(), 0, V},                    // on the lowest log-spot side
      {0.5 * (vMin() + v1), xMax(), V - 1, 2 * V - 1},        // on the highest log-spot side
      {0.5 * (vMin() + v1), 0.5 * (xMin() + x1), V, 1},       // middle of a cell's diagonal
      {v1, 0.5 * (x1 + x2), V + 1, V + 2},                    // inner grid line
  };
  for (const EdgePoint& p : points) {
    EXPECT_NEAR(interpolateAt(mesh, roughValues, p.v, p.x), 0.5 * (value(p.a) + value(p.b)), 1e-12)
        << "at " << p.v << ", " << p.x;
  }
}

TEST_F(InterpolationTest, OutsideTheRectangleRaises) {
  const double inf = std::numeric_limits<double>::infinity();
  const double midV = 0.5 * (vMin() + vMax());
  const double midX = 0.5 * (xMin() + xMax());
  const double points[][2] = {
      {std::nextafter(vMax(), inf), midX},  // no tolerance beyond the bounds
      {std::nextafter(vMin(), -inf), midX},
      {midV, std::nextafter(xMax(), inf)},
      {midV, std::nextafter(xMin(), -inf)},
      {std::nextafter(vMax(), inf), xMax()},
      {vMax() + 1.0, xMax() + 1.0},
      {std::numeric_limits<double>::quiet_NaN(), midX},
      {midV, std::numeric_limits<double>::quiet_NaN()},
  };
  for (const auto& p : points) {
    EXPECT_TRUE(raisesInterpolationFailed(mesh, linearValues, p[0], p[1])) << "at " << p[0] << ", " << p[1];
  }
}

TEST(Interpolation, EmptyMeshRaises) {
  const Mesh mesh;
  EXPECT_TRUE(raisesInterpolationFailed(mesh, makeVector(0), 0.0, 0.0));
}

TEST(Interpolation, FlatElementsAreSkippedWithoutAborting) {
  // A repeated variance value leaves a row of flat elements; solving on them would
  // make the numerical library abort.
  const Mesh mesh = buildMesh(vectorOf({0.0, 0.5, 0.5, 1.0}), vectorOf({0.0, 1.0}));
  VectorPtr values = makeVector(mesh.nodes.size());
  for (const MeshNode& n : mesh.nodes) {
    (*values)[static_cast<std::size_t>(n.index)] = linear(n.variance, n.logSpot);
  }
  for (const double v : {0.25, 0.5, 0.75}) {
    EXPECT_NEAR(interpolateAt(mesh, values, v, 0.375), linear(v, 0.375), 1e-13) << "at variance " << v;
  }

  const Mesh flat = buildMesh(vectorOf({0.5, 0.5}), vectorOf({0.0, 1.0}));
  VectorPtr flatValues = vectorOf({1.0, 2.0, 3.0, 4.0});
  EXPECT_TRUE(raisesInterpolationFailed(flat, flatValues, 0.5, 0.5));
}
