/*
 * Checks a sparse matrix kept in GSL's coordinate form, where positions without an entry read as
 * zero. Entries are added or overwritten one by one, the storage grows when its reserve runs out,
 * and a product leaves its operand alone.
 */
#include <gtest/gtest.h>

#include "VecMat/SparseMatrix.h"

using namespace Tarvik;

TEST(SparseMatrix, FreshMatrixReadsZero) {
  SparseMatrix a(4, 3);
  EXPECT_EQ(a.rows(), 4u);
  EXPECT_EQ(a.columns(), 3u);
  for (std::size_t i = 0; i < 4; ++i) {
    for (std::size_t j = 0; j < 3; ++j) {
      EXPECT_EQ(a.get(i, j), 0.0);
    }
  }
  EXPECT_EQ(a.raw()->sptype, GSL_SPMATRIX_COO);
  EXPECT_GE(a.raw()->nzmax, 40u);
}

TEST(SparseMatrix, AddAccumulatesAndSetOverwrites) {
  SparseMatrix a(3, 3);
  a.add(1, 2, 1.5);
  a.add(1, 2, 1.5);
  EXPECT_EQ(a.get(1, 2), 3.0);
  // Two adds at one position must share one stored entry, not leave two triplets.
  EXPECT_EQ(a.raw()->nz, 1u);
  a.set(1, 2, -4.0);
  EXPECT_EQ(a.get(1, 2), -4.0);
  EXPECT_EQ(a.get(2, 1), 0.0);
}

TEST(SparseMatrix, GrowsPastItsReserve) {
  SparseMatrix a(2, 40);
  for (std::size_t j = 0; j < 40; ++j) {
    a.add(0, j, static_cast<double>(j));
    a.add(1, j, 1.0);
  }
  EXPECT_EQ(a.raw()->nz, 80u);
  EXPECT_EQ(a.get(0, 39), 39.0);
  EXPECT_EQ(a.get(1, 0), 1.0);
  EXPECT_EQ(a.raw()->sptype, GSL_SPMATRIX_COO);
}

TEST(SparseMatrix, MultiplyReturnsNewVector) {
  SparseMatrix a(2, 3);
  a.set(0, 0, 1.0);
  a.set(0, 2, 2.0);
  a.set(1, 1, -3.0);
  VectorPtr x = makeVector(3);
  (*x)[0] = 1.0;
  (*x)[1] = 2.0;
  (*x)[2] = 3.0;
  VectorPtr y = a.multiply(x);
  ASSERT_EQ(y->size, 2u);
  EXPECT_NE(y, x);
  // Row 0 gives 1*1 + 2*3 = 7 and row 1 gives -3*2 = -6.
  EXPECT_EQ((*y)[0], 7.0);
  EXPECT_EQ((*y)[1], -6.0);
  EXPECT_EQ((*x)[0], 1.0);
  EXPECT_EQ((*x)[2], 3.0);
}
