#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "SolverTestSupport.h"

using namespace Tarvik;
using namespace solver_test;

namespace {

// Each solver with the settings the pricer uses.
struct SolverCase {
  std::string name;
  std::function<VectorPtr(const SparseMatrix&, const VectorPtr&, const VectorPtr&)> solve;
  // ‖b − A·x‖ / ‖b‖ that the solver's own stopping test guarantees, over its tolerance.
  std::function<double(const SparseMatrix&)> residualFactor;
};

constexpr double tolerance = 1e-8;

// The Jacobi-preconditioned test bounds the plain residual by the largest diagonal entry.
double largestDiagonal(const SparseMatrix& a) {
  double largest = 0.0;
  for (std::size_t i = 0; i < a.rows(); ++i) {
    largest = std::fmax(largest, std::fabs(a.get(i, i)));
  }
  return largest;
}

// The other two test the residual itself, up to the rounding of how it is formed.
double nearlyOne(const SparseMatrix&) { return 1.0 + 1e-6; }

std::vector<SolverCase> solverCases() {
  return {
      {"gmres",
       [](const SparseMatrix& a, const VectorPtr& x0, const VectorPtr& b) {
         return a.gmres(x0, b, 100, tolerance, 10);
       },
       largestDiagonal},
      {"cgs",
       [](const SparseMatrix& a, const VectorPtr& x0, const VectorPtr& b) { return a.cgs(x0, b, 2000, tolerance); },
       nearlyOne},
      {"gslGmres",
       [](const SparseMatrix& a, const VectorPtr& x0, const VectorPtr& b) { return a.gslGmres(x0, b, tolerance); },
       nearlyOne},
  };
}

class EverySolver : public testing::TestWithParam<SolverCase> {};

struct SmallSystem {
  const char* name;
  Rows a;
  std::vector<double> solution;
};

// A 13 x 13 tridiagonal system: just past the library's Krylov size of 12.
Rows tridiagonal(std::size_t n) {
  Rows rows(n, std::vector<double>(n, 0.0));
  for (std::size_t i = 0; i < n; ++i) {
    rows[i][i] = 4.0 + static_cast<double>(i % 3);
    if (i + 1 < n) {
      rows[i][i + 1] = -1.5;
      rows[i + 1][i] = 0.5;
    }
  }
  return rows;
}

std::vector<SmallSystem> smallSystems() {
  return {
      {"one by one", {{-3.0}}, {2.5}},
      {"4x4 non-symmetric",
       {{4.0, 1.0, 0.0, -1.0}, {2.0, 5.0, 1.0, 0.0}, {0.0, -2.0, 6.0, 1.0}, {1.0, 0.0, 3.0, 7.0}},
       {1.0, -2.0, 0.5, 3.0}},
      {"13x13 tridiagonal", tridiagonal(13),
       {1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, -1.0, -2.0, -3.0, -4.0, -5.0, -6.0}},
  };
}

TEST_P(EverySolver, SolvesSmallSystemsWithKnownSolutions) {
  for (const SmallSystem& system : smallSystems()) {
    SCOPED_TRACE(system.name);
    const auto a = sparseOf(system.a);
    const VectorPtr exact = vectorOf(system.solution);
    const VectorPtr b = a->multiply(exact);
    const VectorPtr x0 = makeVector(exact->size);
    x0->fill(0.0);

    const VectorPtr x = GetParam().solve(*a, x0, b);
    ASSERT_EQ(x->size, exact->size);
    EXPECT_LT(maxDifference(*x, *exact), 1e-6);
    EXPECT_LE(relativeResidual(*a, x, b), GetParam().residualFactor(*a) * tolerance);
  }
}

TEST_P(EverySolver, SolvesConvectionDiffusionOperator) {
  const std::size_t nx = 20;
  const std::size_t ny = 18;
  const auto a = convectionDiffusion(nx, ny, 0.01);
  const VectorPtr field = smoothField(nx, ny);
  const VectorPtr b = a->multiply(field);
  const VectorPtr x0 = makeVector(nx * ny);
  x0->fill(0.0);

  const VectorPtr x = GetParam().solve(*a, x0, b);

  ASSERT_EQ(x->size, nx * ny);
  EXPECT_LE(relativeResidual(*a, x, b), GetParam().residualFactor(*a) * tolerance);
  const VectorPtr direct = solve(denseMatrixOf(*a), b);
  EXPECT_LT(maxDifference(*x, *direct), 1e-5);
  EXPECT_LT(maxDifference(*x, *field), 1e-5);
}

TEST_P(EverySolver, LeavesOperandsUnchangedAndWritesTheIterateIntoX0) {
  const std::size_t nx = 12;
  const std::size_t ny = 10;
  const auto a = convectionDiffusion(nx, ny, 0.05);
  const Rows entriesBefore = denseOf(*a);
  const std::size_t storedBefore = a->raw()->nz;
  const VectorPtr b = a->multiply(smoothField(nx, ny));
  const std::vector<double> bBefore = valuesOf(*b);
  const VectorPtr x0 = makeVector(nx * ny);
  x0->fill(0.25);

  const VectorPtr x = GetParam().solve(*a, x0, b);

  EXPECT_NE(x.get(), x0.get());
  EXPECT_NE(x->data, x0->data);
  EXPECT_EQ(valuesOf(*x0), valuesOf(*x));
  EXPECT_NE(valuesOf(*x), std::vector<double>(nx * ny, 0.25));
  EXPECT_EQ(denseOf(*a), entriesBefore);
  EXPECT_EQ(a->raw()->nz, storedBefore);
  EXPECT_EQ(valuesOf(*b), bBefore);
}

// A zero right-hand side has the zero solution; the relative tests must not divide by ‖b‖.
TEST_P(EverySolver, ZeroRightHandSideGivesZeroVector) {
  struct Case {
    const char* name;
    std::unique_ptr<SparseMatrix> a;
    std::vector<double> x0;
  };
  std::vector<Case> cases;
  cases.push_back({"4x4 from zero guess", sparseOf(smallSystems()[1].a), {0.0, 0.0, 0.0, 0.0}});
  cases.push_back({"4x4 from non-zero guess", sparseOf(smallSystems()[1].a), {1.0, -2.0, 3.0, 0.5}});
  cases.push_back({"convection-diffusion", convectionDiffusion(10, 10, 0.01), std::vector<double>(100, 7.0)});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const VectorPtr x0 = vectorOf(c.x0);
    const VectorPtr b = makeVector(c.x0.size());
    b->fill(0.0);

    const VectorPtr x = GetParam().solve(*c.a, x0, b);

    const std::vector<double> zeros(c.x0.size(), 0.0);
    EXPECT_EQ(valuesOf(*x), zeros);
    EXPECT_EQ(valuesOf(*x0), zeros);
    EXPECT_NE(x.get(), x0.get());
    EXPECT_NE(x->data, x0->data);
    EXPECT_EQ(valuesOf(*b), zeros);
  }
}

INSTANTIATE_TEST_SUITE_P(Solvers, EverySolver, testing::ValuesIn(solverCases()),
                         [](const testing::TestParamInfo<SolverCase>& solver) { return solver.param.name; });

}  // namespace
