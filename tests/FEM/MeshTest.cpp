/*
 * Checks the triangle mesh that buildMesh makes from a variance grid and a log-spot grid against
 * small hand-written tables and closed formulas. Nodes are numbered with log-spot running fastest,
 * each grid cell is cut into two triangles, and elements, side sets and edge neighbours refer to
 * the nodes by raw pointer. The helpers therefore turn such pointers into indices, or test that
 * they lie inside the mesh's own node array. The tests go from an empty mesh and a single cell to
 * uneven grids, then to moving a mesh and to a grid with a repeated value.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <type_traits>
#include <utility>
#include <vector>

#include "FEM/Mesh.h"
#include "FemTestSupport.h"

using namespace Tarvik;
using fem_test::unevenLogSpotGrid;
using fem_test::unevenVarianceGrid;
using fem_test::vectorOf;

// A memberwise copy would leave the element, side and neighbour pointers aimed at the source's
// nodes, so copying has to stay impossible. Moving is allowed because it can hand over the node
// buffer with its addresses unchanged, which MoveKeepsPointersIntoTheMovedNodes checks at run
// time.
static_assert(!std::is_copy_constructible_v<Mesh>);
static_assert(!std::is_copy_assignable_v<Mesh>);
static_assert(std::is_nothrow_move_constructible_v<Mesh>);
static_assert(std::is_nothrow_move_assignable_v<Mesh>);

namespace {

// The indices come out in the set's own iteration order, without sorting, and the comparisons with
// literal vectors in SingleCellInFull depend on that order.
std::vector<int> indicesOf(const NodeSet& set) {
  std::vector<int> result;
  for (const MeshNode* node : set) {
    result.push_back(node->index);
  }
  return result;
}

// Null maps to -1, which no node carries as its index, so a missing neighbour shows up as a failed
// comparison instead of a null dereference.
int indexOf(const MeshNode* node) { return node == nullptr ? -1 : node->index; }

// Signed area of the triangle times two, in (variance, log-spot) coordinates.
double orientation(const MeshElement& e) {
  // The sign is positive when the nodes run counter-clockwise with variance to the right and
  // log-spot upwards. For (0.25, -0.5), (1.0, -0.5), (0.25, 1.5) the result is 0.75 · 2.0 - 0 · 0
  // = 1.5.
  const MeshNode& a = *e.nodes[0];
  const MeshNode& b = *e.nodes[1];
  const MeshNode& c = *e.nodes[2];
  return (b.variance - a.variance) * (c.logSpot - a.logSpot) - (c.variance - a.variance) * (b.logSpot - a.logSpot);
}

// The range is half open: the address one past the last node is rejected, as is null.
bool pointsIntoMesh(const Mesh& mesh, const MeshNode* node) {
  return node != nullptr && node >= mesh.nodes.data() && node < mesh.nodes.data() + mesh.nodes.size();
}

}  // namespace

TEST(Mesh, DefaultIsEmpty) {
  const Mesh mesh;
  EXPECT_TRUE(mesh.nodes.empty());
  EXPECT_TRUE(mesh.elements.empty());
  EXPECT_TRUE(mesh.minVarianceEdge.empty());
  EXPECT_TRUE(mesh.maxVarianceEdge.empty());
  EXPECT_TRUE(mesh.minLogSpotEdge.empty());
  EXPECT_TRUE(mesh.maxLogSpotEdge.empty());
  // Even an empty mesh holds real grid and matrix objects of size zero, so sizes can be read
  // without a null check. The assertions stop the test before the dereferences that follow.
  ASSERT_NE(mesh.varianceGrid, nullptr);
  ASSERT_NE(mesh.logSpotGrid, nullptr);
  EXPECT_EQ(mesh.varianceGrid->size, 0u);
  EXPECT_EQ(mesh.logSpotGrid->size, 0u);
  for (const MatrixPtr& m : {mesh.refGradient, mesh.refMass, mesh.refLoad}) {
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->size1, 0u);
    EXPECT_EQ(m->size2, 0u);
  }
}

TEST(Mesh, SingleCellInFull) {
  VectorPtr variance = vectorOf({0.25, 1.0});
  VectorPtr logSpot = vectorOf({-0.5, 1.5});
  const Mesh mesh = buildMesh(variance, logSpot);

  // The pointers are compared, not the grid values: the mesh keeps the caller's grid objects.
  EXPECT_EQ(mesh.varianceGrid, variance);
  EXPECT_EQ(mesh.logSpotGrid, logSpot);

  ASSERT_EQ(mesh.nodes.size(), 4u);
  // With two log-spot values the index is 2j + k, so node 1 differs from node 0 in log-spot and
  // node 2 differs from it in variance.
  const double expected[4][2] = {{0.25, -0.5}, {0.25, 1.5}, {1.0, -0.5}, {1.0, 1.5}};
  for (int n = 0; n < 4; ++n) {
    EXPECT_EQ(mesh.nodes[n].index, n);
    EXPECT_EQ(mesh.nodes[n].variance, expected[n][0]) << "node " << n;
    EXPECT_EQ(mesh.nodes[n].logSpot, expected[n][1]) << "node " << n;
  }

  ASSERT_EQ(mesh.elements.size(), 2u);
  // The diagonal joins nodes 2 and 1 and is shared by both triangles. Vertex order matters as well
  // as membership, since it fixes the orientation and the column order of the gradients.
  const int elementNodes[2][3] = {{0, 2, 1}, {2, 3, 1}};
  for (int e = 0; e < 2; ++e) {
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(mesh.elements[e].nodes[i], &mesh.nodes[elementNodes[e][i]]) << "element " << e << " vertex " << i;
    }
    // absDetJ is twice the triangle's area, hence the area of the whole cell: 0.75 · 2.0 = 1.5.
    // The grid values are binary fractions, so exact equality holds.
    EXPECT_EQ(mesh.elements[e].absDetJ, 0.75 * 2.0);
  }

  // Corners belong to the log-spot sides alone. With two log-spot values every node is a corner,
  // and nothing is left for the variance sides.
  EXPECT_TRUE(mesh.minVarianceEdge.empty());
  EXPECT_TRUE(mesh.maxVarianceEdge.empty());
  EXPECT_EQ(indicesOf(mesh.minLogSpotEdge), (std::vector<int>{0, 2}));
  EXPECT_EQ(indicesOf(mesh.maxLogSpotEdge), (std::vector<int>{1, 3}));

  // Neighbour A is the next node along the log-spot side. A corner has no second one there, so B
  // is the node across the cell with the corner's own variance: node 0 has A = 2 and B = 1. The
  // variance difference between A and B is then still the one interval that touches the corner.
  const int neighbours[4][2] = {{2, 1}, {3, 0}, {0, 3}, {1, 2}};
  for (int n = 0; n < 4; ++n) {
    EXPECT_EQ(indexOf(mesh.nodes[n].edgeNeighbourA), neighbours[n][0]) << "node " << n;
    EXPECT_EQ(indexOf(mesh.nodes[n].edgeNeighbourB), neighbours[n][1]) << "node " << n;
  }
}

TEST(Mesh, ReferenceMatrices) {
  const Mesh mesh = buildMesh(vectorOf({0.0, 1.0}), vectorOf({0.0, 1.0}));
  ASSERT_EQ(mesh.refGradient->size1, 2u);
  ASSERT_EQ(mesh.refGradient->size2, 3u);
  // Rows are the two reference directions and columns the shape functions 1 - a - b, a and b on
  // the unit triangle.
  const double gradient[2][3] = {{-1.0, 1.0, 0.0}, {-1.0, 0.0, 1.0}};
  for (std::size_t r = 0; r < 2; ++r) {
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ((*mesh.refGradient)(r, i), gradient[r][i]);
    }
  }
  ASSERT_EQ(mesh.refMass->size1, 3u);
  ASSERT_EQ(mesh.refMass->size2, 3u);
  ASSERT_EQ(mesh.refLoad->size1, 3u);
  ASSERT_EQ(mesh.refLoad->size2, 1u);
  for (std::size_t i = 0; i < 3; ++i) {
    for (std::size_t j = 0; j < 3; ++j) {
      // These are the integrals of products of two shape functions. The nine entries add up to (3
      // · 2 + 6) / 24 = 1/2, the area of the unit triangle, as do the three load entries of 1/6.
      EXPECT_EQ((*mesh.refMass)(i, j), (i == j ? 2.0 : 1.0) * (1.0 / 24.0));
    }
    EXPECT_EQ((*mesh.refLoad)(i, 0), 1.0 / 6.0);
  }
}

TEST(Mesh, SideSetsAndEdgeNeighbours) {
  VectorPtr v = unevenVarianceGrid();
  VectorPtr x = unevenLogSpotGrid();
  const int U = static_cast<int>(v->size);
  const int V = static_cast<int>(x->size);
  const Mesh mesh = buildMesh(v, x);
  ASSERT_EQ(mesh.nodes.size(), static_cast<std::size_t>(U * V));
  ASSERT_EQ(mesh.elements.size(), static_cast<std::size_t>(2 * (U - 1) * (V - 1)));

  // Leaving the corners out here puts each boundary node in one set: 2(V - 2) + 2U = 2(U + V) - 4,
  // the number of nodes on the rectangle's boundary.
  EXPECT_EQ(mesh.minVarianceEdge.size(), static_cast<std::size_t>(V - 2));
  EXPECT_EQ(mesh.maxVarianceEdge.size(), static_cast<std::size_t>(V - 2));
  EXPECT_EQ(mesh.minLogSpotEdge.size(), static_cast<std::size_t>(U));
  EXPECT_EQ(mesh.maxLogSpotEdge.size(), static_cast<std::size_t>(U));

  // Half the distance between the two neighbours, along the side, is the integral
  // of the node's hat function over that side.
  for (int j = 0; j < U; ++j) {
    for (int k = 0; k < V; ++k) {
      const MeshNode& node = mesh.nodes[static_cast<std::size_t>(j * V + k)];
      EXPECT_EQ(node.index, j * V + k);
      EXPECT_EQ(node.variance, (*v)[static_cast<std::size_t>(j)]);
      EXPECT_EQ(node.logSpot, (*x)[static_cast<std::size_t>(k)]);
      const bool onLogSpotSide = k == 0 || k == V - 1;
      const bool onVarianceSide = !onLogSpotSide && (j == 0 || j == U - 1);
      EXPECT_EQ(mesh.minLogSpotEdge.count(&node), k == 0 ? 1u : 0u) << j << "," << k;
      EXPECT_EQ(mesh.maxLogSpotEdge.count(&node), k == V - 1 ? 1u : 0u) << j << "," << k;
      EXPECT_EQ(mesh.minVarianceEdge.count(&node), onVarianceSide && j == 0 ? 1u : 0u) << j << "," << k;
      EXPECT_EQ(mesh.maxVarianceEdge.count(&node), onVarianceSide && j == U - 1 ? 1u : 0u) << j << "," << k;
      // Inner nodes have no neighbours, and the skip keeps the checks below from dereferencing
      // null.
      if (!onLogSpotSide && !onVarianceSide) {
        EXPECT_EQ(node.edgeNeighbourA, nullptr) << j << "," << k;
        EXPECT_EQ(node.edgeNeighbourB, nullptr) << j << "," << k;
        continue;
      }
      ASSERT_TRUE(pointsIntoMesh(mesh, node.edgeNeighbourA)) << j << "," << k;
      ASSERT_TRUE(pointsIntoMesh(mesh, node.edgeNeighbourB)) << j << "," << k;
      if (onLogSpotSide) {
        // Clamping the indices gives a corner half of its single interval; at j = 0 this is (v[1]
        // - v[0]) / 2. Other nodes get half the distance across both adjoining intervals.
        const double hat = ((*v)[static_cast<std::size_t>(std::min(j + 1, U - 1))] -
                            (*v)[static_cast<std::size_t>(std::max(j - 1, 0))]) / 2.0;
        EXPECT_DOUBLE_EQ(0.5 * std::fabs(node.edgeNeighbourA->variance - node.edgeNeighbourB->variance), hat)
            << j << "," << k;
        // A is always the next node along the side.
        EXPECT_EQ(node.edgeNeighbourA->logSpot, node.logSpot) << j << "," << k;
      } else {
        // Corners went to the other branch, so 0 < k < V - 1 holds and both indices stay in range.
        const double hat = ((*x)[static_cast<std::size_t>(k + 1)] - (*x)[static_cast<std::size_t>(k - 1)]) / 2.0;
        EXPECT_DOUBLE_EQ(0.5 * std::fabs(node.edgeNeighbourA->logSpot - node.edgeNeighbourB->logSpot), hat)
            << j << "," << k;
        // Both neighbours lie on the node's own side here, whereas a corner's B in the branch
        // above has a different log-spot.
        EXPECT_EQ(node.edgeNeighbourA->variance, node.variance) << j << "," << k;
        EXPECT_EQ(node.edgeNeighbourB->variance, node.variance) << j << "," << k;
      }
    }
  }
}

TEST(Mesh, ElementsCoverTheRectangle) {
  VectorPtr v = unevenVarianceGrid();
  VectorPtr x = unevenLogSpotGrid();
  const std::size_t U = v->size;
  const std::size_t V = x->size;
  const Mesh mesh = buildMesh(v, x);
  double area = 0.0;
  for (std::size_t j = 0; j + 1 < U; ++j) {
    for (std::size_t k = 0; k + 1 < V; ++k) {
      // Each row of cells has V - 1 of them, one fewer than its nodes. With V = 4, j = 1 and k =
      // 2, the cell is c = 5 with elements 10 and 11, and its nodes are n00 = 6, n10 = 10, n01 = 7
      // and n11 = 11.
      const std::size_t c = j * (V - 1) + k;
      const MeshElement& even = mesh.elements[2 * c];
      const MeshElement& odd = mesh.elements[2 * c + 1];
      const std::size_t n00 = j * V + k;
      const std::size_t n10 = (j + 1) * V + k;
      const std::size_t n01 = j * V + k + 1;
      const std::size_t n11 = (j + 1) * V + k + 1;
      EXPECT_EQ(even.nodes[0], &mesh.nodes[n00]);
      EXPECT_EQ(even.nodes[1], &mesh.nodes[n10]);
      EXPECT_EQ(even.nodes[2], &mesh.nodes[n01]);
      EXPECT_EQ(odd.nodes[0], &mesh.nodes[n10]);
      EXPECT_EQ(odd.nodes[1], &mesh.nodes[n11]);
      EXPECT_EQ(odd.nodes[2], &mesh.nodes[n01]);
      EXPECT_GT(orientation(even), 0.0);
      EXPECT_GT(orientation(odd), 0.0);
      const double cellArea = ((*v)[j + 1] - (*v)[j]) * ((*x)[k + 1] - (*x)[k]);
      EXPECT_DOUBLE_EQ(even.absDetJ, cellArea) << "cell " << c;
      EXPECT_DOUBLE_EQ(odd.absDetJ, cellArea) << "cell " << c;
      // Each determinant is halved to get a triangle's area. Over all cells the sum must give the
      // full rectangle, up to rounding.
      area += even.absDetJ / 2.0 + odd.absDetJ / 2.0;
    }
  }
  EXPECT_NEAR(area, ((*v)[U - 1] - (*v)[0]) * ((*x)[V - 1] - (*x)[0]), 1e-13);
}

TEST(Mesh, GradientsMatchTheClosedForms) {
  VectorPtr v = unevenVarianceGrid();
  VectorPtr x = unevenLogSpotGrid();
  const std::size_t V = x->size;
  const Mesh mesh = buildMesh(v, x);
  for (std::size_t j = 0; j + 1 < v->size; ++j) {
    for (std::size_t k = 0; k + 1 < V; ++k) {
      const std::size_t c = j * (V - 1) + k;
      const double dv = (*v)[j + 1] - (*v)[j];
      const double dx = (*x)[k + 1] - (*x)[k];
      // Row 0 is the derivative in variance and row 1 the one in log-spot. In the odd triangle the
      // right angle sits at its second vertex, so that column holds both positive slopes and the
      // other two hold one negative slope each.
      const double even[2][3] = {{-1.0 / dv, 1.0 / dv, 0.0}, {-1.0 / dx, 0.0, 1.0 / dx}};
      const double odd[2][3] = {{0.0, 1.0 / dv, -1.0 / dv}, {-1.0 / dx, 1.0 / dx, 0.0}};
      const Matrix& ge = *mesh.elements[2 * c].gradient;
      const Matrix& go = *mesh.elements[2 * c + 1].gradient;
      ASSERT_EQ(ge.size1, 2u);
      ASSERT_EQ(ge.size2, 3u);
      ASSERT_EQ(go.size1, 2u);
      ASSERT_EQ(go.size2, 3u);
      for (std::size_t r = 0; r < 2; ++r) {
        for (std::size_t i = 0; i < 3; ++i) {
          // The tolerance follows the size of the row's entries: for dv = 0.01 they are near 100,
          // and 1e-12 is allowed.
          const double scale = r == 0 ? 1.0 / dv : 1.0 / dx;
          EXPECT_NEAR(ge(r, i), even[r][i], 1e-14 * scale) << "cell " << c << " entry " << r << "," << i;
          EXPECT_NEAR(go(r, i), odd[r][i], 1e-14 * scale) << "cell " << c << " entry " << r << "," << i;
        }
      }
    }
  }
}

TEST(Mesh, EachShapeFunctionIsOneAtItsOwnNodeOnly) {
  const Mesh mesh = buildMesh(unevenVarianceGrid(), unevenLogSpotGrid());
  for (std::size_t e = 0; e < mesh.elements.size(); ++e) {
    const MeshElement& element = mesh.elements[e];
    const Matrix& g = *element.gradient;
    // The columns sum to the zero vector: the shape functions add up to 1.
    for (std::size_t r = 0; r < 2; ++r) {
      // The sum cancels, so rounding is judged against the magnitudes that went into it.
      const double scale = std::fabs(g(r, 0)) + std::fabs(g(r, 1)) + std::fabs(g(r, 2));
      EXPECT_NEAR(g(r, 0) + g(r, 1) + g(r, 2), 0.0, 1e-14 * scale) << "element " << e << " row " << r;
    }
    for (std::size_t i = 0; i < 3; ++i) {
      // phi_i is linear, so phi_i(P_m) - phi_i(P_0) = grad phi_i . (P_m - P_0).
      for (std::size_t m = 1; m < 3; ++m) {
        const double dv = element.nodes[m]->variance - element.nodes[0]->variance;
        const double dx = element.nodes[m]->logSpot - element.nodes[0]->logSpot;
        const double change = g(0, i) * dv + g(1, i) * dx;
        // Function 0 falls from 1 to 0 towards either other node, giving -1. Function 1 gives 1 at
        // m = 1 and 0 at m = 2, and function 2 the reverse.
        const double expected = (i == m ? 1.0 : 0.0) - (i == 0 ? 1.0 : 0.0);
        EXPECT_NEAR(change, expected, 1e-13) << "element " << e << " function " << i << " node " << m;
      }
    }
  }
}

TEST(Mesh, MoveKeepsPointersIntoTheMovedNodes) {
  Mesh source = buildMesh(unevenVarianceGrid(), unevenLogSpotGrid());
  // The addresses are recorded before the move, since the source should not be relied on
  // afterwards.
  const MeshNode* firstNode = source.nodes.data();
  const std::size_t nodeCount = source.nodes.size();
  const MeshElement* firstElement = source.elements.data();

  Mesh moved(std::move(source));
  EXPECT_EQ(moved.nodes.data(), firstNode);
  EXPECT_EQ(moved.elements.data(), firstElement);
  ASSERT_EQ(moved.nodes.size(), nodeCount);

  // Move assignment is a separate operation from move construction, so it gets its own check, into
  // a mesh that already exists.
  Mesh target;
  target = std::move(moved);
  ASSERT_EQ(target.nodes.data(), firstNode);
  for (const MeshElement& e : target.elements) {
    for (const MeshNode* n : e.nodes) {
      ASSERT_TRUE(pointsIntoMesh(target, n));
    }
  }
  for (const NodeSet* side :
       {&target.minVarianceEdge, &target.maxVarianceEdge, &target.minLogSpotEdge, &target.maxLogSpotEdge}) {
    for (const MeshNode* n : *side) {
      ASSERT_TRUE(pointsIntoMesh(target, n));
      ASSERT_TRUE(pointsIntoMesh(target, n->edgeNeighbourA));
      ASSERT_TRUE(pointsIntoMesh(target, n->edgeNeighbourB));
    }
  }
}

TEST(Mesh, RepeatedGridValueGivesFlatElementsWithoutAborting) {
  // Not a grid the pricer builds; the build must still not bring the process down.
  const Mesh mesh = buildMesh(vectorOf({0.0, 0.5, 0.5, 1.0}), vectorOf({0.0, 1.0}));
  ASSERT_EQ(mesh.elements.size(), 6u);
  for (std::size_t e = 0; e < 6; ++e) {
    // The four variance values make three cells of two elements. The middle cell, c = 1, has zero
    // width, and its elements are 2 and 3.
    const bool flat = e == 2 || e == 3;
    const Matrix& g = *mesh.elements[e].gradient;
    ASSERT_EQ(g.size1, 2u);
    ASSERT_EQ(g.size2, 3u);
    if (flat) {
      // A flat element keeps its place in the numbering, with a zero determinant and a zero
      // gradient instead of a division by zero.
      EXPECT_EQ(mesh.elements[e].absDetJ, 0.0);
      for (std::size_t r = 0; r < 2; ++r) {
        for (std::size_t i = 0; i < 3; ++i) {
          EXPECT_EQ(g(r, i), 0.0);
        }
      }
    } else {
      EXPECT_EQ(mesh.elements[e].absDetJ, 0.5);
      EXPECT_TRUE(std::isfinite(g(0, 0)) && std::isfinite(g(1, 0)));
    }
  }
}
