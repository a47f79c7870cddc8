/*
 * Checks what the two barrier products impose on the mesh boundary: a load vector of zeros, and
 * fixed values on both log-spot edges equal to the rebate, or to zero for the no-touch. All calls
 * go through the Product base on the shared 3 x 4 mesh.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <memory>

#include "ProductTestSupport.h"
#include "products/DoubleNoTouch.h"

using namespace Tarvik;

namespace {

class BarrierBoundary : public ::testing::Test {
 protected:
  const Mesh mesh = products_test::smallMesh();
  const HestonParams params = products_test::params(0.03, 0.01, 0.5);
  // Log-spot nodes per variance row: node n lies in column n % V, so nodes 3, 7 and 11 form the
  // upper edge.
  static constexpr std::size_t V = 4;
};

// The zero load must hold on the top variance side too, not just on the barriers.
TEST_F(BarrierBoundary, NoLoadAnywhereAtAnyTime) {
  const DoubleBarrier barrier(1.0, 100.0, 0, 80.0, 150.0, 2.5);
  const DoubleNoTouch noTouch(1.0, 100.0, 1, 80.0, 150.0);
  for (const Product* product : {static_cast<const Product*>(&barrier), static_cast<const Product*>(&noTouch)}) {
    for (double t : {0.0, 0.5, 1.0}) {
      const VectorPtr load = product->boundaryLoad(mesh, params, t);
      ASSERT_EQ(load->size, mesh.nodes.size());
      for (std::size_t n = 0; n < mesh.nodes.size(); ++n) {
        EXPECT_EQ((*load)[n], 0.0) << "kind " << product->kind() << " t " << t << " node " << n;
      }
    }
  }
}

TEST_F(BarrierBoundary, RebateOnBothLogSpotEdgesAtEveryTime) {
  const DoubleBarrier barrier(1.0, 100.0, 1, 80.0, 150.0, 2.5);
  for (double t : {0.0, 0.3, 0.999, 1.0}) {
    VectorPtr rhs = makeVector(mesh.nodes.size());
    // A marker that neither product writes, so a touched inner node shows up.
    rhs->fill(-7.0);
    static_cast<const Product&>(barrier).setDirichletValues(rhs, mesh, params, t);
    for (std::size_t n = 0; n < mesh.nodes.size(); ++n) {
      const bool onEdge = n % V == 0 || n % V == V - 1;
      // The rebate is expected undiscounted: 2.5 at t = 0 just as at maturity.
      EXPECT_EQ((*rhs)[n], onEdge ? 2.5 : -7.0) << "t " << t << " node " << n;
    }
  }
}

TEST_F(BarrierBoundary, NoTouchPaysNothingOnTheEdges) {
  const DoubleNoTouch noTouch(1.0, 100.0, 0, 80.0, 150.0);
  VectorPtr rhs = makeVector(mesh.nodes.size());
  rhs->fill(-7.0);
  static_cast<const Product&>(noTouch).setDirichletValues(rhs, mesh, params, 0.2);
  for (std::size_t n = 0; n < mesh.nodes.size(); ++n) {
    const bool onEdge = n % V == 0 || n % V == V - 1;
    EXPECT_EQ((*rhs)[n], onEdge ? 0.0 : -7.0) << "node " << n;
  }
}

}  // namespace
