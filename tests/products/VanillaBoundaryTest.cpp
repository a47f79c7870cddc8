#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>

#include "ProductTestSupport.h"
#include "products/EuropeanVanilla.h"

using namespace Tarvik;
using products_test::normalCdf;
using products_test::normalPdf;
using products_test::smallSpots;
using products_test::smallVariances;

namespace {

// The small mesh has U = 3 variance rows and V = 4 log-spot columns.
constexpr std::size_t V = 4;
std::size_t nodeAt(std::size_t j, std::size_t k) { return j * V + k; }

constexpr double rate = 0.03;
constexpr double dividend = 0.01;
constexpr double sigma = 0.5;
constexpr double strike = 100.0;
constexpr double maturity = 1.0;

double d1Of(double x, double v, double tau) {
  const double vStar = std::max(v, 1e-5);
  return (x - std::log(strike) + (rate - dividend + 0.5 * vStar) * tau) / std::sqrt(vStar * tau);
}

// Loads worked out by hand on the small mesh: the boundary length of each node is
// written out from the grid, not taken from the mesh's neighbours.
std::map<std::size_t, double> expectedLoads(bool put, double tau) {
  const double h = put ? -1.0 : 1.0;
  const std::size_t fluxColumn = put ? 0 : 3;
  const double xFlux = std::log(smallSpots()[fluxColumn]);
  // Log-spot sides: half of |v(j-1) - v(j+1)|, the corners half their one segment.
  const double sideLength[] = {0.5 * 0.04, 0.5 * 0.1, 0.5 * 0.06};
  std::map<std::size_t, double> loads;
  for (std::size_t j = 0; j < 3; ++j) {
    const double v = smallVariances()[j];
    loads[nodeAt(j, fluxColumn)] =
        sideLength[j] * 0.5 * v * std::exp(xFlux - dividend * tau) * normalCdf(h * d1Of(xFlux, v, tau));
  }
  // Top side, inner nodes only: half of |x(k-1) - x(k+1)|.
  const double topLength[] = {0.0, 0.5 * std::log(125.0 / 80.0), 0.5 * std::log(150.0 / 100.0)};
  const double vTop = 0.1;
  for (std::size_t k = 1; k <= 2; ++k) {
    const double x = std::log(smallSpots()[k]);
    loads[nodeAt(2, k)] = topLength[k] * 0.5 * sigma * sigma * vTop * 0.5 * normalPdf(d1Of(x, vTop, tau)) *
                          std::exp(x - dividend * tau) * std::sqrt(tau / vTop);
  }
  return loads;
}

class VanillaBoundary : public ::testing::TestWithParam<std::int32_t> {
 protected:
  const Mesh mesh = products_test::smallMesh();
  const HestonParams params = products_test::params(rate, dividend, sigma);
  const EuropeanVanilla product{maturity, strike, GetParam()};
  bool put() const { return GetParam() != 0; }
};

TEST_P(VanillaBoundary, LoadMatchesTheHandComputationAndIsZeroElsewhere) {
  const double t = 0.25;
  const VectorPtr load = static_cast<const Product&>(product).boundaryLoad(mesh, params, t);
  ASSERT_EQ(load->size, mesh.nodes.size());
  const std::map<std::size_t, double> expected = expectedLoads(put(), maturity - t);
  for (std::size_t n = 0; n < mesh.nodes.size(); ++n) {
    const auto it = expected.find(n);
    if (it == expected.end()) {
      EXPECT_EQ((*load)[n], 0.0) << "node " << n;
    } else {
      EXPECT_NEAR((*load)[n], it->second, 1e-13 * std::max(1.0, std::fabs(it->second))) << "node " << n;
    }
  }
  // The expected table holds loads that are really there, so a vanished term shows.
  EXPECT_GT((*load)[nodeAt(1, put() ? 0 : 3)], 0.0);
  EXPECT_GT((*load)[nodeAt(2, 1)], 0.0);
}

TEST_P(VanillaBoundary, ZeroVarianceFluxCornerAndTopCornersGetNoLoad) {
  const VectorPtr load = product.boundaryLoad(mesh, params, 0.5);
  const std::size_t fluxColumn = put() ? 0 : 3;
  EXPECT_EQ((*load)[nodeAt(0, fluxColumn)], 0.0);
  // The top-row corners belong to the log-spot sides: only the flux side's corner
  // has a load, and that is its log-spot flux, not a variance flux.
  const std::size_t dirichletColumn = put() ? 3 : 0;
  EXPECT_EQ((*load)[nodeAt(2, dirichletColumn)], 0.0);
  const double tau = maturity - 0.5;
  EXPECT_NEAR((*load)[nodeAt(2, fluxColumn)], expectedLoads(put(), tau).at(nodeAt(2, fluxColumn)), 1e-13);
}

TEST_P(VanillaBoundary, DirichletValuesAreDiscountedBlackScholesOnOneSideOnly) {
  const double t = 0.25;
  const double tau = maturity - t;
  VectorPtr rhs = makeVector(mesh.nodes.size());
  rhs->fill(-7.0);
  product.setDirichletValues(rhs, mesh, params, t);
  const std::size_t dirichletColumn = put() ? 3 : 0;
  const double x = std::log(smallSpots()[dirichletColumn]);
  for (std::size_t n = 0; n < mesh.nodes.size(); ++n) {
    const std::size_t j = n / V;
    if (n % V != dirichletColumn) {
      EXPECT_EQ((*rhs)[n], -7.0) << "node " << n;
      continue;
    }
    // The zero-variance corner prices with variance 1e-5.
    const double vol = std::sqrt(std::max(smallVariances()[j], 1e-5));
    const double forward = std::exp((rate - dividend) * tau + x);
    const double expected =
        std::exp(-rate * tau) * products_test::referenceBlack(forward, strike, vol, tau, put());
    EXPECT_NEAR((*rhs)[n], expected, 1e-12) << "node " << n;
  }
  EXPECT_GT((*rhs)[nodeAt(1, dirichletColumn)], 0.0);
}

TEST_P(VanillaBoundary, AtMaturityValuesAndLoadsAreTheirLimitsNotNaN) {
  VectorPtr rhs = makeVector(mesh.nodes.size());
  rhs->fill(0.0);
  product.setDirichletValues(rhs, mesh, params, maturity);
  const std::size_t dirichletColumn = put() ? 3 : 0;
  for (std::size_t j = 0; j < 3; ++j) {
    EXPECT_EQ((*rhs)[nodeAt(j, dirichletColumn)], product.payoff(smallSpots()[dirichletColumn])) << "row " << j;
  }
  // Both flux sides lie in the money: the spot derivative is exp(x) there, and the
  // variance derivative vanishes.
  const VectorPtr load = product.boundaryLoad(mesh, params, maturity);
  const std::size_t fluxColumn = put() ? 0 : 3;
  const double sideLength[] = {0.5 * 0.04, 0.5 * 0.1, 0.5 * 0.06};
  for (std::size_t j = 0; j < 3; ++j) {
    const double expected = sideLength[j] * 0.5 * smallVariances()[j] * smallSpots()[fluxColumn];
    EXPECT_NEAR((*load)[nodeAt(j, fluxColumn)], expected, 1e-12) << "row " << j;
  }
  EXPECT_EQ((*load)[nodeAt(2, 1)], 0.0);
  EXPECT_EQ((*load)[nodeAt(2, 2)], 0.0);
}

INSTANTIATE_TEST_SUITE_P(CallAndPut, VanillaBoundary, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<std::int32_t>& param) {
                           return param.param != 0 ? std::string("Put") : std::string("Call");
                         });

TEST(VanillaDirichlet, ZeroVarianceCornerUsesTheFlooredVariance) {
  // The Dirichlet side sits at the forward, where a zero variance would give 0 and
  // the floored one a small positive time value.
  const Mesh mesh = buildMesh(products_test::vectorOf({0.0, 0.04}),
                              products_test::vectorOf({std::log(100.0), std::log(200.0)}));
  const HestonParams params = products_test::params(0.02, 0.02, 0.5);
  const EuropeanVanilla call(1.0, 100.0, 0);
  VectorPtr rhs = makeVector(mesh.nodes.size());
  rhs->fill(0.0);
  call.setDirichletValues(rhs, mesh, params, 0.25);
  const double tau = 0.75;
  const double expected =
      std::exp(-0.02 * tau) * products_test::referenceBlack(100.0, 100.0, std::sqrt(1e-5), tau, false);
  EXPECT_GT(expected, 0.1);
  EXPECT_NEAR((*rhs)[0], expected, 1e-12);
}

TEST(VanillaAtMaturity, FluxOnTheStrikeIsHalfTheSpotDelta) {
  // A log-spot node exactly at ln K: d1 tends to 0 as tau goes to 0.
  const Mesh mesh =
      buildMesh(products_test::vectorOf({0.0, 0.04, 0.1}), products_test::vectorOf({std::log(50.0), std::log(100.0)}));
  const EuropeanVanilla call(1.0, 100.0, 0);
  const VectorPtr load = call.boundaryLoad(mesh, products_test::params(rate, dividend, sigma), 1.0);
  // Node (1, 1): side length 0.5·0.1, variance 0.04.
  EXPECT_NEAR((*load)[3], 0.05 * 0.5 * 0.04 * 100.0 * 0.5, 1e-12);
}

}  // namespace
