// The two orders of GMRES's sums: the library's to the bit, the split one to rounding.
#include <gtest/gtest.h>

#include <gsl/gsl_blas.h>

#include <cmath>
#include <random>
#include <vector>

#include "VecMat/SparseMatrix.h"
#include "VecMat/SplitSums.h"

using namespace Tarvik;

namespace {

std::vector<double> randomValues(std::size_t n, unsigned seed, double scale) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  std::vector<double> v(n);
  for (double& x : v) {
    x = value(random) * scale;
  }
  return v;
}

// The views refer to the vectors' own storage without copying, and gsl_blas_ddot needs both
// lengths equal.
double libraryDot(const std::vector<double>& a, const std::vector<double>& b) {
  const gsl_vector_const_view x = gsl_vector_const_view_array(a.data(), a.size());
  const gsl_vector_const_view y = gsl_vector_const_view_array(b.data(), b.size());
  double result = 0.0;
  gsl_blas_ddot(&x.vector, &y.vector, &result);
  return result;
}

double libraryNorm(const std::vector<double>& a) {
  const gsl_vector_const_view x = gsl_vector_const_view_array(a.data(), a.size());
  return gsl_blas_dnrm2(&x.vector);
}

// Lengths around the blocks of four, so that every tail length is taken.
const std::size_t lengths[] = {1, 2, 3, 4, 5, 7, 8, 9, 1001};

TEST(SumOrders, SubtractionIsTheSameAndTheSumsAgree) {
  for (std::size_t n : lengths) {
    const std::vector<double> start = randomValues(n, 1, 1.0);
    const std::vector<double> v = randomValues(n, 2, 1.0);
    const std::vector<double> w = randomValues(n, 3, 1.0);
    const double h = 0.37;
    // Both kernels update their first argument in place, so each works on its own copy of start.
    std::vector<double> library = start;
    std::vector<double> split = start;
    const double libraryProjection = LibrarySums::subtractAndDot(library.data(), h, v.data(), w.data(), n);
    const double splitProjection = SplitSums::subtractAndDot(split.data(), h, v.data(), w.data(), n);
    // Subtraction works element by element with no sum whose order could differ, so the vectors
    // must match exactly before the sums are compared.
    ASSERT_EQ(library, split) << n << " elements";
    EXPECT_EQ(libraryProjection, libraryDot(library, w)) << n << " elements";
    // Rounding error in a dot product grows with the sum of the terms' magnitudes, not with the
    // result, which cancellation can bring near zero. A norm adds squares and cannot cancel, so
    // further down its own length sets the tolerance.
    double magnitudes = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
      magnitudes += std::fabs(library[i] * w[i]);
    }
    EXPECT_NEAR(splitProjection, libraryProjection, 1e-14 * magnitudes) << n << " elements";

    const double libraryLength = LibrarySums::subtractAndNorm(library.data(), h, v.data(), n);
    const double splitLength = SplitSums::subtractAndNorm(split.data(), h, v.data(), n);
    ASSERT_EQ(library, split) << n << " elements";
    EXPECT_EQ(libraryLength, libraryNorm(library)) << n << " elements";
    EXPECT_NEAR(splitLength, libraryLength, 1e-14 * libraryLength) << n << " elements";
  }
}

// Plain squares of these would overflow to infinity or underflow to zero; the
// split norm must fall back to the scaled sum there.
TEST(SumOrders, SplitNormSurvivesExtremeScales) {
  // 1e160 squares to 1e320, above the largest double, and 1e-160 to about 1e-320, a subnormal with
  // few bits left, so a plain sum could be nonzero and still inexact.
  for (double scale : {1e300, 1e160, 1e-160, 1e-310}) {
    for (std::size_t n : lengths) {
      const std::vector<double> values = randomValues(n, 4, scale);
      std::vector<double> split = values;
      const std::vector<double> zeros(n, 0.0);
      // With h = 0 and v = 0 nothing is subtracted, so the result is the norm of values itself.
      const double length = SplitSums::subtractAndNorm(split.data(), 0.0, zeros.data(), n);
      const double expected = libraryNorm(values);
      ASSERT_TRUE(std::isfinite(length)) << scale << ", " << n << " elements";
      ASSERT_GT(expected, 0.0);
      // At 1e-310 the tolerance underflows as well: for one element 1e-14 * 1e-310 rounds to 0, so
      // the lengths must then be equal.
      EXPECT_NEAR(length, expected, 1e-14 * expected) << scale << ", " << n << " elements";
    }
  }
  std::vector<double> zero(5, 0.0);
  EXPECT_EQ(SplitSums::subtractAndNorm(zero.data(), 1.0, zero.data(), zero.size()), 0.0);
}

TEST(SumOrders, SplitProjectionTakesEachTermOnce) {
  SplitSums::Projection split;
  LibrarySums::Projection library;
  // 1 + 2 + ... + 11 = 66. Small integers add exactly in any order, so a missed or repeated term
  // shows; 11 terms also leave a tail of three after two blocks of four.
  for (std::size_t i = 0; i < 11; ++i) {
    split.add(i, static_cast<double>(i + 1));
    library.add(i, static_cast<double>(i + 1));
  }
  EXPECT_EQ(split.value(), 66.0);
  EXPECT_EQ(library.value(), 66.0);
}

// Both orders solve the same system to the requested residual.
TEST(SumOrders, GmresSolvesInBothOrders) {
  const std::size_t n = 200;
  SparseMatrix A(n, n);
  // A row's neighbours sum to at most 2.5 in magnitude against 4 on the diagonal, so the system
  // has exactly one solution.
  for (std::size_t i = 0; i < n; ++i) {
    A.set(i, i, 4.0);
    if (i > 0) {
      A.set(i, i - 1, -1.0);
    }
    if (i + 1 < n) {
      A.set(i, i + 1, -1.5);
    }
  }
  A.groupRows();
  const VectorPtr b = makeVector(n);
  b->fill(1.0);
  for (SumOrder order : {SumOrder::library, SumOrder::split}) {
    const VectorPtr x = makeVector(n);
    x->fill(0.0);
    const VectorPtr solution = A.gmres(x, b, 100, 1e-12, 10, order);
    // This is A times the solution, so its elements are compared with b's 1.0, not with 0.
    const VectorPtr residual = A.multiply(solution);
    for (std::size_t i = 0; i < n; ++i) {
      EXPECT_NEAR((*residual)[i], 1.0, 1e-10) << "row " << i;
    }
  }
}

}  // namespace
