#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "SolverTestSupport.h"
#include "support/RaisedText.h"

using namespace Tarvik;
using namespace solver_test;
using test_support::raisedText;

namespace {

const Rows nonSymmetric4 = {{4.0, 1.0, 0.0, -1.0}, {2.0, 5.0, 1.0, 0.0}, {0.0, -2.0, 6.0, 1.0}, {1.0, 0.0, 3.0, 7.0}};

bool isCgsFailure(const std::string& text) {
  return isErrorText(text, "CGS not converged", "Cgs.cpp");
}

TEST(Cgs, ZeroLimitRaisesWithoutTestingTheResidual) {
  const auto a = sparseOf(nonSymmetric4);
  const std::vector<double> guess = {1.0, -2.0, 0.0, 3.0};
  const VectorPtr x0 = vectorOf(guess);
  const VectorPtr b = a->multiply(x0);  // the guess is exact

  const std::string text = raisedText([&] { a->cgs(x0, b, 0, 1e-8); });

  EXPECT_TRUE(isCgsFailure(text)) << text;
  EXPECT_EQ(valuesOf(*x0), guess);
}

TEST(Cgs, GuessThatAlreadySolvesIsReturnedAfterOneTest) {
  const auto a = sparseOf(nonSymmetric4);
  const std::vector<double> guess = {1.0, -2.0, 0.0, 3.0};
  const VectorPtr x0 = vectorOf(guess);
  const VectorPtr b = a->multiply(x0);

  // A limit of one is enough: the test comes before the first update.
  const VectorPtr x = a->cgs(x0, b, 1, 1e-8);

  EXPECT_NE(x.get(), x0.get());
  EXPECT_EQ(valuesOf(*x), guess);
  EXPECT_EQ(valuesOf(*x0), guess);
}

// A = diag(2, 4), b = (2, 0), x0 = (0.75, 0): the residual is (0.5, 0) and
// ‖b‖ = 2, so the ratio is exactly 0.25. One iteration then solves the system
// exactly, but its residual is only tested at the start of the next one.
TEST(Cgs, ToleranceTestAcceptsEquality) {
  SparseMatrix a(2, 2);
  a.set(0, 0, 2.0);
  a.set(1, 1, 4.0);
  const VectorPtr b = vectorOf({2.0, 0.0});

  const VectorPtr atBoundary = vectorOf({0.75, 0.0});
  EXPECT_EQ(valuesOf(*a.cgs(atBoundary, b, 1, 0.25)), (std::vector<double>{0.75, 0.0}));

  const double below = std::nextafter(0.25, 0.0);
  const VectorPtr oneIteration = vectorOf({0.75, 0.0});
  EXPECT_TRUE(isCgsFailure(raisedText([&] { a.cgs(oneIteration, b, 1, below); })));
  EXPECT_EQ(valuesOf(*oneIteration), (std::vector<double>{1.0, 0.0}));

  const VectorPtr twoIterations = vectorOf({0.75, 0.0});
  EXPECT_EQ(valuesOf(*a.cgs(twoIterations, b, 2, below)), (std::vector<double>{1.0, 0.0}));
}

// In exact arithmetic CGS ends within n iterations; on a non-symmetric 3 x 3
// system that needs every recurrence term carried correctly between iterations.
TEST(Cgs, ThreeIterationsSolveAThreeByThreeSystem) {
  const auto a = sparseOf({{5.0, 1.0, -1.0}, {2.0, 4.0, 1.0}, {1.0, -1.0, 6.0}});
  const VectorPtr exact = vectorOf({1.0, -2.0, 0.5});
  const VectorPtr b = a->multiply(exact);
  const VectorPtr x0 = vectorOf({0.0, 0.0, 0.0});

  const VectorPtr x = a->cgs(x0, b, 4, 1e-12);

  EXPECT_LT(maxDifference(*x, *exact), 1e-12);
}

// On the convection-diffusion operator: find the smallest limit L at which cgs
// returns. With L − 1 it raises although its last iterate already meets the
// tolerance (that residual is only tested by the next iteration), and x0 then
// holds exactly the vector that the run with limit L returns.
TEST(Cgs, LimitReachedOnConvectionDiffusionRaisesWithTheLastIterateInX0) {
  const std::size_t nx = 15;
  const std::size_t ny = 12;
  const auto a = convectionDiffusion(nx, ny, 0.01);
  const VectorPtr b = a->multiply(smoothField(nx, ny));
  const auto fromZero = [&] {
    const VectorPtr x0 = makeVector(nx * ny);
    x0->fill(0.0);
    return x0;
  };

  std::size_t limit = 1;
  VectorPtr returned;
  for (; limit <= 2000 && !returned; ++limit) {
    const VectorPtr x0 = fromZero();
    try {
      returned = a->cgs(x0, b, limit, 1e-8);
    } catch (const std::runtime_error& error) {
      ASSERT_TRUE(isCgsFailure(error.what())) << error.what();
    }
  }
  ASSERT_TRUE(returned);
  const std::size_t lastRaising = limit - 2;
  ASSERT_GT(lastRaising, 5u);

  const VectorPtr x0 = fromZero();
  const std::string text = raisedText([&] { a->cgs(x0, b, lastRaising, 1e-8); });
  EXPECT_TRUE(isCgsFailure(text)) << text;
  EXPECT_EQ(valuesOf(*x0), valuesOf(*returned));
  EXPECT_LE(relativeResidual(*a, x0, b), 1e-8 * (1.0 + 1e-6));
}

TEST(Cgs, MeetsItsToleranceOnConvectionDiffusion) {
  const std::size_t nx = 20;
  const std::size_t ny = 20;
  const auto a = convectionDiffusion(nx, ny, 0.05);
  const VectorPtr b = a->multiply(smoothField(nx, ny));
  const VectorPtr x0 = makeVector(nx * ny);
  x0->fill(1.0);

  const VectorPtr x = a->cgs(x0, b, 2000, 1e-8);

  // The recursive residual that CGS tests drifts from the true one only by rounding.
  EXPECT_LE(relativeResidual(*a, x, b), 1e-8 * (1.0 + 1e-6));
  EXPECT_LT(maxDifference(*x, *smoothField(nx, ny)), 1e-6);
}

}  // namespace
