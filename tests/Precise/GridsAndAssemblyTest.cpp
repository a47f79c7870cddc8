// The grid families and the assembly into compressed rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "FEM/Assembly.h"
#include "FEM/Mesh.h"
#include "Precise/KeyedGrid.h"
#include "Precise/PreciseDomain.h"
#include "Precise/SystemAssembly.h"
#include "PreciseTestSupport.h"

namespace Tarvik {
namespace {

bool contains(const std::vector<double>& grid, double x) { return std::binary_search(grid.begin(), grid.end(), x); }

TEST(PreciseGrids, KeyPointsAreNodesOfEveryGridAndRefinementsNest) {
  const KeyedGridMap map(-1.0, 2.0, {{0.3, 0.1}, {0.35, 0.1}}, 1.0, {0.3, 0.35, 1.7, 5.0}, 12);
  for (const std::int32_t m : {1, 2, 3, 5}) {
    const std::vector<double> g = map.grid(m);
    ASSERT_EQ(g.size(), static_cast<std::size_t>(12 * m + 1));
    EXPECT_EQ(g.front(), -1.0);
    EXPECT_EQ(g.back(), 2.0);
    for (const double key : {0.3, 0.35, 1.7}) {
      EXPECT_TRUE(contains(g, key)) << key << " at x" << m;
    }
    EXPECT_TRUE(std::is_sorted(g.begin(), g.end()));
  }
  // The grid at twice the multiple holds every node of the one at the multiple.
  const std::vector<double> coarse = map.grid(2);
  const std::vector<double> fine = map.grid(4);
  for (std::size_t i = 0; i < coarse.size(); ++i) {
    EXPECT_NEAR(fine[2 * i], coarse[i], 1e-13);
  }
  // Exact counts need not be multiples of the unit.
  const std::vector<double> odd = map.gridWithIntervals(31);
  EXPECT_EQ(odd.size(), 32u);
  EXPECT_TRUE(contains(odd, 0.35));
}

TEST(PreciseGrids, DenserAtThePeaks) {
  const KeyedGridMap map(0.0, 1.0, {{0.5, 0.05}}, 1.0, {0.5}, 40);
  const std::vector<double> g = map.grid(1);
  const std::size_t mid = nodeIndexOf(g, 0.5);
  EXPECT_LT(g[mid + 1] - g[mid], (g[1] - g[0]) / 3.0);
}

TEST(PreciseGrids, VarianceTopWellAboveV0ForAnyInput) {
  // v0 far above θ with fast mean reversion put the top of the variance range
  // below v0 in X_Brantel's grid.
  const HestonParams p = makeHestonParams(100, 0, 0, 5, 0.02, 0.2, 0, 0.5);
  EXPECT_GE(varianceTop(p, 1.0), 3.0 * 0.5);
  const HestonParams flat = makeHestonParams(100, 0, 0, 1, 0, 0, 0, 0);
  EXPECT_GT(varianceTop(flat, 1.0), 0.0);
}

// The compressed rows hold the same matrices as the shared element loop, node
// for node, on the diagonal that loop's mesh uses.
TEST(PreciseAssembly, SameMatricesAsTheSharedElementLoop) {
  const HestonParams params = makeHestonParams(100, 0.05, 0.01, 2, 0.04, 0.5, -0.7, 0.04);
  const std::vector<double> v{0.0, 0.01, 0.04, 0.1, 0.3};
  const std::vector<double> x{4.0, 4.3, 4.5, 4.6, 4.7, 5.2};
  const SpatialSystem system = assembleSystem(params, v, x, false, CellDiagonal::falling, false);

  VectorPtr vg = makeVector(v.size());
  VectorPtr xg = makeVector(x.size());
  std::copy(v.begin(), v.end(), vg->data);
  std::copy(x.begin(), x.end(), xg->data);
  const Mesh mesh = buildMesh(vg, xg);
  const std::size_t n = v.size() * x.size();
  std::vector<double> mass(n * n, 0.0);
  std::vector<double> stiffness(n * n, 0.0);
  forEachElementEntry(params, mesh, [&](std::size_t row, std::size_t col, double m, double k) {
    // The mesh numbers node (j, k) j·nx + k.
    const std::size_t r = system.index(row / x.size(), row % x.size());
    const std::size_t c = system.index(col / x.size(), col % x.size());
    mass[r * n + c] += m;
    stiffness[r * n + c] += k + params.rate * m;
  });
  double largest = 0.0;
  for (const double s : stiffness) {
    largest = std::max(largest, std::fabs(s));
  }
  for (std::size_t r = 0; r < n; ++r) {
    for (std::size_t c = 0; c < n; ++c) {
      const auto i = static_cast<Eigen::Index>(r);
      const auto j = static_cast<Eigen::Index>(c);
      EXPECT_NEAR(system.mass.coeff(i, j), mass[r * n + c], 1e-15) << r << ", " << c;
      EXPECT_NEAR(system.operatorA.coeff(i, j), stiffness[r * n + c], 1e-13 * largest) << r << ", " << c;
    }
  }
}

// The top edge's cross flux is a derivative along the edge: it vanishes on
// values constant in log-spot and gives ρσ/2·v_top·Δu on a linear profile.
TEST(PreciseAssembly, TopEdgeCrossFlux) {
  const HestonParams params = makeHestonParams(100, 0.0, 0.0, 2, 0.04, 0.5, -0.7, 0.04);
  const std::vector<double> v{0.0, 0.1, 0.4};
  const std::vector<double> x{4.0, 4.2, 4.6, 4.7};
  const SpatialSystem with = assembleSystem(params, v, x, true, CellDiagonal::falling, false);
  const SpatialSystem without = assembleSystem(params, v, x, false, CellDiagonal::falling, false);
  const CsrMatrix edge = without.operatorA - with.operatorA;
  Eigen::VectorXd linear(static_cast<Eigen::Index>(with.nodeCount()));
  for (std::size_t k = 0; k < x.size(); ++k) {
    for (std::size_t j = 0; j < v.size(); ++j) {
      linear[static_cast<Eigen::Index>(with.index(j, k))] = 3.0 * x[k];
    }
  }
  const Eigen::VectorXd flux = edge * linear;
  const double c = 0.5 * params.rho * params.sigma * 0.4 * 3.0;
  double total = 0.0;
  for (std::size_t k = 0; k < x.size(); ++k) {
    total += flux[static_cast<Eigen::Index>(with.index(2, k))];
    EXPECT_EQ(flux[static_cast<Eigen::Index>(with.index(0, k))], 0.0);
  }
  // Tested against the hat functions summing to 1: the integral of c over the edge.
  EXPECT_NEAR(total, c * (x.back() - x.front()), 1e-12);
  const Eigen::VectorXd constant = edge * Eigen::VectorXd::Ones(static_cast<Eigen::Index>(with.nodeCount()));
  EXPECT_NEAR(constant.cwiseAbs().maxCoeff(), 0.0, 1e-12);
}

}  // namespace
}  // namespace Tarvik
