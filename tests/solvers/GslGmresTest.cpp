#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "SolverTestSupport.h"
#include "support/RaisedText.h"

using namespace Tarvik;
using namespace solver_test;
using test_support::raisedText;

namespace {

// The cyclic shift e_i -> e_(i+1): restarted GMRES with a Krylov space smaller
// than n makes no progress at all from x0 = 0 and b = e_0.
std::unique_ptr<SparseMatrix> cyclicShift(std::size_t n) {
  auto a = std::make_unique<SparseMatrix>(n, n);
  for (std::size_t i = 0; i < n; ++i) {
    a->set((i + 1) % n, i, 1.0);
  }
  return a;
}

TEST(GslGmres, StagnationRaisesNotConverged) {
  const std::size_t n = 20;
  const auto a = cyclicShift(n);
  const VectorPtr b = makeVector(n);
  b->fill(0.0);
  (*b)[0] = 1.0;
  const VectorPtr x0 = makeVector(n);
  x0->fill(0.0);

  const std::string text = raisedText([&] { a->gslGmres(x0, b, 1e-8); });

  EXPECT_TRUE(isErrorText(text, "iterative solver not converged", "GslGmres.cpp")) << text;
  for (std::size_t k = 0; k < n; ++k) {
    EXPECT_TRUE(std::isfinite((*x0)[k])) << "entry " << k;
  }
}

// The same operator is solved once the Krylov space covers it: n below 12.
TEST(GslGmres, SolvesAShiftSmallerThanItsKrylovSpace) {
  const std::size_t n = 8;
  const auto a = cyclicShift(n);
  const VectorPtr b = makeVector(n);
  b->fill(0.0);
  (*b)[0] = 1.0;
  const VectorPtr x0 = makeVector(n);
  x0->fill(0.0);

  const VectorPtr x = a->gslGmres(x0, b, 1e-8);

  for (std::size_t k = 0; k < n; ++k) {
    EXPECT_NEAR((*x)[k], k + 1 == n ? 1.0 : 0.0, 1e-12) << "entry " << k;
  }
}

TEST(GslGmres, GuessThatAlreadySolvesIsReturnedUnchanged) {
  const auto a = sparseOf({{4.0, 1.0, 0.0}, {2.0, 5.0, 1.0}, {0.0, -2.0, 6.0}});
  const std::vector<double> guess = {1.0, -2.0, 3.0};
  const VectorPtr x0 = vectorOf(guess);
  const VectorPtr b = a->multiply(x0);

  const VectorPtr x = a->gslGmres(x0, b, 1e-8);

  EXPECT_NE(x.get(), x0.get());
  EXPECT_EQ(valuesOf(*x), guess);
  EXPECT_EQ(valuesOf(*x0), guess);
}

// The library tests its residual against tolerance·‖b‖, which is 0 here: from a
// non-zero guess on a slowly converging operator it would only succeed once the
// iterate underflowed to exact zero, and runs out of calls before that.
TEST(GslGmres, ZeroRightHandSideOnASlowOperatorGivesZero) {
  const std::size_t n = 200;
  SparseMatrix a(n, n);
  for (std::size_t i = 0; i < n; ++i) {
    a.set(i, i, 2.0);
    if (i + 1 < n) {
      a.set(i, i + 1, -1.2);
    }
    if (i > 0) {
      a.set(i, i - 1, -0.8);
    }
  }
  const VectorPtr b = makeVector(n);
  b->fill(0.0);
  const VectorPtr x0 = makeVector(n);
  for (std::size_t k = 0; k < n; ++k) {
    (*x0)[k] = std::sin(static_cast<double>(k));
  }

  const VectorPtr x = a.gslGmres(x0, b, 1e-8);

  EXPECT_EQ(valuesOf(*x), std::vector<double>(n, 0.0));
  EXPECT_EQ(valuesOf(*x0), std::vector<double>(n, 0.0));
}

}  // namespace
