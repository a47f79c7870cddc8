#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "SolverTestSupport.h"

using namespace Tarvik;
using namespace solver_test;

namespace {

const Rows nonSymmetric5 = {{5.0, 1.0, 0.0, -2.0, 0.0},
                            {1.0, 6.0, -1.0, 0.0, 3.0},
                            {0.0, 2.0, 7.0, 1.0, 0.0},
                            {-1.0, 0.0, 4.0, 8.0, 1.0},
                            {2.0, 0.0, 0.0, -3.0, 9.0}};

// The quantity gmres stops on: ‖D⁻¹(b − A·x)‖ / ‖b‖ with D the diagonal of A.
double preconditionedRatio(const SparseMatrix& a, const VectorPtr& x, const VectorPtr& b) {
  SparseMatrix jacobi(a.rows(), a.rows());
  for (std::size_t i = 0; i < a.rows(); ++i) {
    jacobi.set(i, i, 1.0 / a.get(i, i));
  }
  return norm(*jacobi.multiply(b - a.multiply(x))) / norm(*b);
}

TEST(Gmres, ZeroCyclesReturnsACopyOfTheGuess) {
  const auto a = sparseOf(nonSymmetric5);
  const VectorPtr b = vectorOf({1.0, 2.0, 3.0, 4.0, 5.0});
  const std::vector<double> guess = {0.5, -1.0, 2.0, 0.0, 3.0};
  const VectorPtr x0 = vectorOf(guess);

  const VectorPtr x = a->gmres(x0, b, 0, 1e-8, 10);

  EXPECT_NE(x.get(), x0.get());
  EXPECT_EQ(valuesOf(*x), guess);
  EXPECT_EQ(valuesOf(*x0), guess);
}

TEST(Gmres, GuessThatAlreadySolvesIsReturnedUnchanged) {
  const auto a = sparseOf(nonSymmetric5);
  const std::vector<double> guess = {1.0, -2.0, 3.0, 0.0, 4.0};
  const VectorPtr x0 = vectorOf(guess);
  const VectorPtr b = a->multiply(x0);  // integers: the residual is exactly zero

  const VectorPtr x = a->gmres(x0, b, 100, 1e-8, 10);

  EXPECT_NE(x.get(), x0.get());
  EXPECT_EQ(valuesOf(*x), guess);
  EXPECT_EQ(valuesOf(*x0), guess);
}

// With a restart past n the cycle runs n Arnoldi steps, so it reproduces restart = n
// exactly, and full GMRES of n steps solves the system in one cycle. A zero
// tolerance keeps the in-cycle test from shortening the cycle.
TEST(Gmres, RestartLongerThanTheSystemRunsNSteps) {
  const auto a = sparseOf(nonSymmetric5);
  const VectorPtr b = vectorOf({1.0, -1.0, 2.0, 0.5, 3.0});
  const auto solveOnce = [&](std::size_t restart) {
    const VectorPtr x0 = makeVector(5);
    x0->fill(0.0);
    return a->gmres(x0, b, 1, 0.0, restart);
  };

  const VectorPtr longRestart = solveOnce(50);
  const VectorPtr exactRestart = solveOnce(5);
  const VectorPtr shortRestart = solveOnce(4);

  EXPECT_EQ(valuesOf(*longRestart), valuesOf(*exactRestart));
  EXPECT_NE(valuesOf(*shortRestart), valuesOf(*exactRestart));
  EXPECT_LT(preconditionedRatio(*a, longRestart, b), 1e-12);
  EXPECT_LT(maxDifference(*longRestart, *solve(denseMatrixOf(*a), b)), 1e-12);
}

TEST(Gmres, DiagonalSystemConvergesInTheFirstCycle) {
  const std::vector<double> diagonal = {2.0, -4.0, 0.5, 8.0, 3.0, 1e3};
  SparseMatrix a(diagonal.size(), diagonal.size());
  for (std::size_t i = 0; i < diagonal.size(); ++i) {
    a.set(i, i, diagonal[i]);
  }
  const VectorPtr b = vectorOf({1.0, 2.0, -3.0, 4.0, 0.25, 7.0});
  const VectorPtr x0 = makeVector(diagonal.size());
  x0->fill(1.0);

  const VectorPtr oneCycle = a.gmres(x0, b, 1, 1e-8, 10);

  for (std::size_t i = 0; i < diagonal.size(); ++i) {
    EXPECT_NEAR((*oneCycle)[i], b->data[i] / diagonal[i], 1e-14) << "entry " << i;
  }
  EXPECT_LT(preconditionedRatio(a, oneCycle, b), 1e-8);
  // A second cycle finds nothing left to do.
  const VectorPtr again = a.gmres(x0, b, 100, 1e-8, 10);
  EXPECT_EQ(valuesOf(*again), valuesOf(*oneCycle));
}

// A = diag(2, 4), b = (2, 0), x0 = (0.5, 0): the preconditioned residual is
// (0.5, 0) and ‖b‖ = 2, so the stopping ratio is exactly 0.25.
TEST(Gmres, ToleranceTestIsStrict) {
  SparseMatrix a(2, 2);
  a.set(0, 0, 2.0);
  a.set(1, 1, 4.0);
  const VectorPtr b = vectorOf({2.0, 0.0});
  const auto run = [&](double tolerance) {
    const VectorPtr x0 = vectorOf({0.5, 0.0});
    return valuesOf(*a.gmres(x0, b, 1, tolerance, 10));
  };

  EXPECT_EQ(run(std::nextafter(0.25, 1.0)), (std::vector<double>{0.5, 0.0}));
  EXPECT_EQ(run(0.25), (std::vector<double>{1.0, 0.0}));
}

// Restarting after two steps, a few cycles do not reach the tolerance on the
// convection-diffusion operator: gmres returns the iterate after the last cycle
// without complaint, the same one that cycle-by-cycle calls reach.
TEST(Gmres, CycleLimitReturnsTheLastIterateSilently) {
  const std::size_t nx = 15;
  const std::size_t ny = 12;
  const auto a = convectionDiffusion(nx, ny, 0.01);
  const VectorPtr b = a->multiply(smoothField(nx, ny));
  const VectorPtr x0 = makeVector(nx * ny);
  x0->fill(0.0);
  const VectorPtr stepped = copyOf(x0);

  VectorPtr x;
  ASSERT_NO_THROW(x = a->gmres(x0, b, 3, 1e-8, 2));
  for (int cycle = 0; cycle < 3; ++cycle) {
    a->gmres(stepped, b, 1, 1e-8, 2);
  }

  const VectorPtr zero = makeVector(nx * ny);
  zero->fill(0.0);
  EXPECT_GT(preconditionedRatio(*a, x, b), 1e-8);
  EXPECT_LT(preconditionedRatio(*a, x, b), preconditionedRatio(*a, zero, b));
  EXPECT_EQ(valuesOf(*x), valuesOf(*stepped));
  EXPECT_EQ(valuesOf(*x0), valuesOf(*x));
}

// On the realistic operator the stopping quantity of the returned vector is
// below the tolerance, for short and long restarts alike.
TEST(Gmres, MeetsItsStoppingTestOnConvectionDiffusion) {
  const std::size_t nx = 20;
  const std::size_t ny = 20;
  const auto a = convectionDiffusion(nx, ny, 0.05);
  const VectorPtr b = a->multiply(smoothField(nx, ny));
  for (const std::size_t restart : {5u, 10u, 40u}) {
    SCOPED_TRACE(restart);
    const VectorPtr x0 = makeVector(nx * ny);
    x0->fill(1.0);
    const VectorPtr x = a->gmres(x0, b, 100, 1e-8, restart);
    EXPECT_LT(preconditionedRatio(*a, x, b), 1e-8);
    EXPECT_LT(maxDifference(*x, *smoothField(nx, ny)), 1e-6);
  }
}

}  // namespace
