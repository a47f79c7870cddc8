/*
 * Covers the products as plain values and their terminal payoffs. Compile-time checks come first,
 * then the constructor arguments and kind codes, then payoff at single spots, and last fillPayoff,
 * which writes the payoff of each mesh node's spot into a vector. The later tests call through the
 * Product base to show that it reaches the payoff of the concrete class.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "ProductTestSupport.h"
#include "products/DoubleNoTouch.h"

using namespace Tarvik;
using products_test::vectorOf;

// Deleting through the base must not compile; the concrete products stay usable as values.
static_assert(!std::is_destructible_v<Product>);
// The tests below create these classes as local objects, which needs an accessible destructor.
static_assert(std::is_destructible_v<EuropeanVanilla>);
static_assert(std::is_destructible_v<DoubleBarrier>);
static_assert(std::is_copy_constructible_v<DoubleNoTouch>);

TEST(ProductFields, ConstructorsFillTheFieldsInTheirOwnOrder) {
  const EuropeanVanilla vanilla(1.5, 100.0, 1);
  EXPECT_EQ(vanilla.maturity, 1.5);
  EXPECT_EQ(vanilla.strike, 100.0);
  // A vanilla has no barriers and leaves both fields at 0, so 0 here means none and is not a
  // level.
  EXPECT_EQ(vanilla.upperBarrier, 0.0);
  EXPECT_EQ(vanilla.lowerBarrier, 0.0);
  EXPECT_EQ(vanilla.isPut, 1);

  // The constructors take the lower barrier first; the fields keep the upper one first.
  const DoubleBarrier barrier(2.0, 95.0, 0, 80.0, 125.0, 2.5);
  // Swapping the two barriers in a constructor would still compile, as both are doubles; the
  // unequal values 80 and 125 expose it.
  EXPECT_EQ(barrier.lowerBarrier, 80.0);
  EXPECT_EQ(barrier.upperBarrier, 125.0);
  EXPECT_EQ(barrier.rebate, 2.5);
  EXPECT_EQ(barrier.isPut, 0);

  const DoubleNoTouch noTouch(0.5, 100.0, 1, 70.0, 130.0);
  EXPECT_EQ(noTouch.lowerBarrier, 70.0);
  EXPECT_EQ(noTouch.upperBarrier, 130.0);
  // The no-touch constructor takes no rebate, so the field must be set to zero.
  EXPECT_EQ(noTouch.rebate, 0.0);
}

TEST(ProductKind, EachClassReportsItsCodeThroughTheBase) {
  const EuropeanVanilla vanilla(1.0, 100.0, 0);
  const DoubleBarrier barrier(1.0, 100.0, 0, 80.0, 120.0, 0.0);
  const DoubleNoTouch noTouch(1.0, 100.0, 0, 80.0, 120.0);
  const Product& a = vanilla;
  const Product& b = barrier;
  const Product& c = noTouch;
  EXPECT_EQ(a.kind(), 0);
  EXPECT_EQ(b.kind(), 1);
  EXPECT_EQ(c.kind(), 2);
}

// One spot and its expected payoff; a nonzero isPut selects the put.
struct PayoffCase {
  const char* what;
  std::int32_t isPut;
  double spot;
  double expected;
};

// The strike itself pays 0 for both kinds, and a put at spot 0 pays the full strike.
TEST(VanillaPayoff, CallAndPutWithStrike100) {
  const PayoffCase cases[] = {
      {"call at the strike", 0, 100.0, 0.0}, {"put at the strike", 1, 100.0, 0.0},
      {"call in the money", 0, 120.0, 20.0}, {"call out of the money", 0, 80.0, 0.0},
      {"put in the money", 1, 80.0, 20.0},   {"put out of the money", 1, 120.0, 0.0},
      {"put at zero spot", 1, 0.0, 100.0},
  };
  for (const PayoffCase& c : cases) {
    const EuropeanVanilla product(1.0, 100.0, c.isPut);
    EXPECT_EQ(product.payoff(c.spot), c.expected) << c.what;
  }
}

// The payoff ignores the rebate of 3: the call at 110 pays 110 - 100 = 10.
TEST(BarrierPayoff, VanillaPayoffOnTheCorridorAndOneForNoTouch) {
  const DoubleBarrier call(1.0, 100.0, 0, 80.0, 125.0, 3.0);
  const DoubleBarrier put(1.0, 100.0, 1, 80.0, 125.0, 3.0);
  EXPECT_EQ(call.payoff(110.0), 10.0);
  EXPECT_EQ(call.payoff(90.0), 0.0);
  EXPECT_EQ(put.payoff(90.0), 10.0);
  EXPECT_EQ(put.payoff(125.0), 0.0);
  // Strike and put flag do not matter to a no-touch.
  for (std::int32_t isPut : {0, 1}) {
    const DoubleNoTouch noTouch(1.0, 100.0, isPut, 80.0, 125.0);
    // Both barrier levels are included, so the payoff alone does not treat a touch at maturity as
    // a knock-out.
    for (double s : {80.0, 90.0, 100.0, 125.0}) {
      EXPECT_EQ(noTouch.payoff(s), 1.0) << "spot " << s << " isPut " << isPut;
    }
  }
}

// Barrier mesh: log-spot from ln 80 to ln 125 with the strike 100 inside.
static Mesh corridorMesh() {
  // Three variances by five log-spots give 15 nodes, with spots 80 and 125 as the edge columns.
  return buildMesh(vectorOf({0.0, 0.05, 0.2}),
                   vectorOf({std::log(80.0), std::log(90.0), std::log(100.0), std::log(110.0), std::log(125.0)}));
}

TEST(FillPayoff, DoubleNoTouchIsOneAtEveryNodeIncludingTheBarrierEdges) {
  const Mesh mesh = corridorMesh();
  const DoubleNoTouch noTouch(1.0, 100.0, 0, 80.0, 125.0);
  const Product& product = noTouch;
  VectorPtr values = makeVector(mesh.nodes.size());
  // No payoff is negative, so a node that was skipped still shows -1.
  values->fill(-1.0);
  product.fillPayoff(values, mesh);
  for (std::size_t n = 0; n < mesh.nodes.size(); ++n) {
    EXPECT_EQ((*values)[n], 1.0) << "node " << n;
  }
}

// The terminal values hold the payoff even on the barrier, 125 - 100 = 25, and not the rebate of
// 2.5.
TEST(FillPayoff, DoubleBarrierCallGivesUpperMinusStrikeOnTheUpperEdge) {
  const Mesh mesh = corridorMesh();
  const DoubleBarrier barrier(1.0, 100.0, 0, 80.0, 125.0, 2.5);
  const Product& product = barrier;
  VectorPtr values = makeVector(mesh.nodes.size());
  values->fill(-1.0);
  product.fillPayoff(values, mesh);
  for (const MeshNode* node : mesh.maxLogSpotEdge) {
    // exp(ln 125) may be off by rounding, hence the tolerance; on the low edge the payoff is cut
    // off at exactly 0.
    EXPECT_NEAR((*values)[static_cast<std::size_t>(node->index)], 25.0, 1e-12) << "node " << node->index;
  }
  for (const MeshNode* node : mesh.minLogSpotEdge) {
    EXPECT_EQ((*values)[static_cast<std::size_t>(node->index)], 0.0) << "node " << node->index;
  }
  // Every node gets the payoff of its own spot, in node order.
  for (const MeshNode& node : mesh.nodes) {
    EXPECT_NEAR((*values)[static_cast<std::size_t>(node.index)], std::max(std::exp(node.logSpot) - 100.0, 0.0),
                1e-12)
        << "node " << node.index;
  }
}

TEST(FillPayoff, VanillaPutUsesItsOwnPayoffThroughTheBase) {
  const Mesh mesh = products_test::smallMesh();
  const EuropeanVanilla put(1.0, 100.0, 1);
  const Product& product = put;
  VectorPtr values = makeVector(mesh.nodes.size());
  product.fillPayoff(values, mesh);
  // Payoffs for the mesh's spots 80, 100, 125 and 150 against a strike of 100.
  const double expectedBySpot[] = {20.0, 0.0, 0.0, 0.0};
  for (const MeshNode& node : mesh.nodes) {
    // The mesh has four log-spot columns, so the index modulo 4 picks the spot in every variance
    // row.
    const auto k = static_cast<std::size_t>(node.index % 4);
    EXPECT_NEAR((*values)[static_cast<std::size_t>(node.index)], expectedBySpot[k], 1e-12) << "node " << node.index;
  }
}
