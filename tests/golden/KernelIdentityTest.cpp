// The solver kernels that replace library calls must give the library's bits.
#include <gtest/gtest.h>

#include <gsl/gsl_blas.h>
#include <gsl/gsl_spblas.h>

#include <cmath>
#include <random>
#include <vector>

#include "VecMat/SparseKernels.h"
#include "VecMat/SparseMatrix.h"

using namespace Tarvik;

namespace {

// A diagonally dominant n x n matrix whose entries are inserted in a scattered
// order, as element-by-element assembly leaves them.
void fillScattered(SparseMatrix& A, std::size_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  // Pass 0 already touches each position with |a - b| <= 2, and passes 1 and 2 add into those
  // entries again. Rows come out of order because blocks overlap: block 0 fills rows 0 to 2, then
  // block 1 goes back to row 1 for the new entry (1, 3).
  for (std::size_t pass = 0; pass < 3; ++pass) {
    for (std::size_t e = 0; e + 2 < n; e += 1 + pass) {
      for (std::size_t a = e; a < e + 3; ++a) {
        for (std::size_t b = e; b < e + 3; ++b) {
          // A visit adds at least 3 to a diagonal entry and at most 2/3 in magnitude to the rest
          // of its row, so dominance holds however many blocks overlap.
          A.add(a, b, a == b ? 4.0 + value(random) : value(random) / 3.0);
        }
      }
    }
  }
}

VectorPtr randomVector(std::size_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  VectorPtr v = makeVector(n);
  // Magnitudes cycle from 1e-3 to 1e3, so a changed order of additions is likely to show in the
  // last bits.
  for (std::size_t k = 0; k < n; ++k) {
    (*v)[k] = value(random) * std::pow(10.0, static_cast<double>(k % 7) - 3.0);
  }
  return v;
}

void expectSameBits(const Vector& a, const Vector& b) {
  ASSERT_EQ(a.size, b.size);
  for (std::size_t k = 0; k < a.size; ++k) {
    ASSERT_EQ(a[k], b[k]) << "element " << k;
    // 0.0 == -0.0, so equality alone would miss a changed sign of zero.
    ASSERT_EQ(std::signbit(a[k]), std::signbit(b[k])) << "element " << k;
  }
}

TEST(RowGrouping, KeepsEveryEntryAndEveryProductBit) {
  const std::size_t n = 60;
  SparseMatrix A(n, n);
  fillScattered(A, n, 1);
  const VectorPtr x = randomVector(n, 2);
  // The product and a dense row-major copy are taken first, because groupRows reorders A in place.
  const VectorPtr before = A.multiply(x);
  std::vector<double> entries;
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      entries.push_back(A.get(i, j));
    }
  }
  const std::size_t stored = A.raw()->nz;

  A.groupRows();
  EXPECT_EQ(A.raw()->nz, stored);
  for (std::size_t k = 1; k < stored; ++k) {
    // Equal neighbours are allowed, since a row holds several entries.
    ASSERT_LE(A.raw()->i[k - 1], A.raw()->i[k]) << "entry " << k;
  }
  expectSameBits(*A.multiply(x), *before);
  // The library's search tree follows the move: get and add still find the entries.
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      ASSERT_EQ(A.get(i, j), entries[i * n + j]) << i << ", " << j;
    }
  }
  // (3, 4) lies in the band and is stored already, so add must find it and leave nz unchanged.
  A.add(3, 4, 1.0);
  EXPECT_EQ(A.get(3, 4), entries[3 * n + 4] + 1.0);
  EXPECT_EQ(A.raw()->nz, stored);
}

TEST(RowGrouping, GmresGivesTheSameBitsOnGroupedAndScatteredStorage) {
  const std::size_t n = 80;
  SparseMatrix scattered(n, n);
  SparseMatrix grouped(n, n);
  fillScattered(scattered, n, 3);
  fillScattered(grouped, n, 3);
  grouped.groupRows();
  const VectorPtr b = randomVector(n, 4);
  for (SumOrder order : {SumOrder::library, SumOrder::split}) {
    for (std::size_t restart : {1u, 3u, 10u}) {
      // Both solves start from equal values held in separate vectors, so neither can disturb the
      // other's start.
      const VectorPtr x1 = randomVector(n, 5);
      const VectorPtr x2 = copyOf(x1);
      expectSameBits(*scattered.gmres(x1, b, 50, 1e-12, restart, order),
                     *grouped.gmres(x2, b, 50, 1e-12, restart, order));
    }
  }
}

TEST(NormAccumulator, MatchesTheLibraryNorm) {
  for (std::size_t n : {1u, 2u, 5u, 333u}) {
    VectorPtr v = randomVector(n, static_cast<unsigned>(n));
    // Zeros of both signs go in only where index 2 exists.
    if (n > 2) {
      (*v)[1] = 0.0;
      (*v)[2] = -0.0;
    }
    NormAccumulator norm;
    for (std::size_t k = 0; k < n; ++k) {
      norm.add((*v)[k]);
    }
    EXPECT_EQ(norm.value(n, (*v)[0]), gsl_blas_dnrm2(v.get())) << n << " elements";
  }
  // A NaN from a sum of nothing but zeros would fail the comparison, as NaN equals nothing.
  NormAccumulator zeros;
  zeros.add(0.0);
  zeros.add(-0.0);
  EXPECT_EQ(zeros.value(2, 0.0), 0.0);
}

}  // namespace
