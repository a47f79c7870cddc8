/*
 * Checks matrices that are GSL records with ownership added: a matrix made by size owns its array,
 * while row, column and block return views that point into the parent's array and step by its row
 * length. Views are written and dropped to show that the parent keeps both array and values. The
 * operators, transpose, inverse and solve are checked to give new results and leave their operands
 * alone.
 */
#include <gtest/gtest.h>

#include "VecMat/Matrix.h"

using namespace Tarvik;

namespace {

// Element (i, j) holds 10·i + j, so every position is recognisable.
MatrixPtr numbered(std::size_t rows, std::size_t columns) {
  MatrixPtr m = makeMatrix(rows, columns);
  for (std::size_t i = 0; i < rows; ++i) {
    for (std::size_t j = 0; j < columns; ++j) {
      (*m)(i, j) = 10.0 * static_cast<double>(i) + static_cast<double>(j);
    }
  }
  return m;
}

// Fills the array directly in row-major order. That works because a fresh matrix has no gap
// between its rows (tda equals the column count). The list must not hold more than rows * columns
// values, as nothing here checks it.
MatrixPtr matrixOf(std::size_t rows, std::size_t columns, std::initializer_list<double> values) {
  MatrixPtr m = makeMatrix(rows, columns);
  std::size_t k = 0;
  for (double x : values) {
    m->data[k++] = x;
  }
  return m;
}

}  // namespace

TEST(Matrix, ConstructionRecord) {
  Matrix m(4, 3);
  EXPECT_EQ(m.size1, 4u);
  EXPECT_EQ(m.size2, 3u);
  EXPECT_EQ(m.tda, 3u);
  // The name is qualified because Matrix has a method called block, which hides the field of the
  // GSL record.
  EXPECT_EQ(m.gsl_matrix::block, nullptr);
  EXPECT_EQ(m.owner, 1);
  Matrix empty(0, 0);
  EXPECT_EQ(empty.data, nullptr);
  EXPECT_EQ(empty.owner, 0);
  static_assert(sizeof(Matrix) == sizeof(gsl_matrix), "Matrix adds no field");
}

TEST(Matrix, RowColumnAndBlockViews) {
  MatrixPtr m = numbered(4, 3);

  Vector row = m->row(0, 1);
  EXPECT_EQ(row.size, 2u);
  EXPECT_EQ(row.stride, 1u);
  EXPECT_EQ(row.owner, 0);
  EXPECT_EQ(row.data, &(*m)(0, 1));

  // Starts at row 1 of column 0, so three of the four rows remain: 10, 20, 30. Neighbours lie one
  // row length apart, hence the stride of 3.
  Vector column = m->column(0, 1);
  EXPECT_EQ(column.size, 3u);
  EXPECT_EQ(column.stride, 3u);
  EXPECT_EQ(column.data, &(*m)(1, 0));
  EXPECT_EQ(gsl_vector_get(&column, 2), 30.0);

  // Position 3 is one past the last column; it is not wrapped but gives an empty view.
  EXPECT_EQ(m->row(0, 3).size, 0u);
  // Negative positions wrap: the last row, starting at the last column.
  Vector tail = m->row(-1, -1);
  EXPECT_EQ(tail.size, 1u);
  EXPECT_EQ(tail[0], 32.0);

  Matrix block = m->block(1, 1);
  EXPECT_EQ(block.size1, 3u);
  EXPECT_EQ(block.size2, 2u);
  // The block is two columns wide but still steps by the parent's row length of 3, so its (2, 1)
  // is the parent's (3, 2), which holds 32.
  EXPECT_EQ(block.tda, 3u);
  EXPECT_EQ(block.owner, 0);
  EXPECT_EQ(block(0, 0), 11.0);
  EXPECT_EQ(block(2, 1), 32.0);
}

TEST(Matrix, WritingThroughViewsChangesTheParent) {
  MatrixPtr m = numbered(4, 3);
  {
    Vector column = m->column(2);
    Vector source(4);
    source.fill(-1.0);
    column.copyFrom(source);
    // The block is written after the column and overlaps it in rows 2 and 3, so column 2 ends as
    // -1, -1, 7, 7.
    Matrix block = m->block(2, 0);
    Matrix ones(2, 3);
    ones.fill(7.0);
    block.copyFrom(ones);
    m->row(0)(0) = 5.0;
  }
  // The views are gone; the parent keeps its array and the written values.
  EXPECT_EQ((*m)(0, 0), 5.0);
  EXPECT_EQ((*m)(0, 2), -1.0);
  EXPECT_EQ((*m)(1, 2), -1.0);
  EXPECT_EQ((*m)(1, 1), 11.0);
  EXPECT_EQ((*m)(2, 0), 7.0);
  EXPECT_EQ((*m)(3, 2), 7.0);
}

TEST(Matrix, CopyOfColumnViewIsContiguousOwner) {
  MatrixPtr m = numbered(4, 3);
  VectorPtr copy = copyOf(m->column(1));
  EXPECT_EQ(copy->stride, 1u);
  EXPECT_EQ(copy->owner, 1);
  ASSERT_EQ(copy->size, 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ((*copy)[i], 10.0 * static_cast<double>(i) + 1.0);
  }
}

TEST(Matrix, ArithmeticAndTranspose) {
  MatrixPtr a = matrixOf(2, 3, {1, 2, 3, 4, 5, 6});
  MatrixPtr b = matrixOf(3, 2, {1, 0, 0, 1, 2, -1});

  // Worked by hand: the first entry is 1*1 + 2*0 + 3*2 = 7, and the one below it 4*1 + 5*0 + 6*2 =
  // 16.
  MatrixPtr product = a * b;
  ASSERT_EQ(product->size1, 2u);
  ASSERT_EQ(product->size2, 2u);
  EXPECT_EQ((*product)(0, 0), 7.0);
  EXPECT_EQ((*product)(0, 1), -1.0);
  EXPECT_EQ((*product)(1, 0), 16.0);
  EXPECT_EQ((*product)(1, 1), -1.0);

  MatrixPtr scaled = 0.5 * a;
  MatrixPtr sum = a + a;
  MatrixPtr t = transpose(a);
  ASSERT_EQ(t->size1, 3u);
  ASSERT_EQ(t->size2, 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    for (std::size_t j = 0; j < 3; ++j) {
      EXPECT_EQ((*scaled)(i, j), 0.5 * (*a)(i, j));
      EXPECT_EQ((*sum)(i, j), 2.0 * (*a)(i, j));
      EXPECT_EQ((*t)(j, i), (*a)(i, j));
    }
  }
  EXPECT_EQ((*a)(1, 2), 6.0);
}

TEST(Matrix, DeterminantCarriesThePermutationSign) {
  EXPECT_EQ(determinant(matrixOf(2, 2, {1, 2, 2, 4})), 0.0);
  // Elimination needs one row swap here. The pivots multiply to 1, so the result is -1 only if the
  // sign of the swap is counted.
  EXPECT_EQ(determinant(matrixOf(2, 2, {0, 1, 1, 0})), -1.0);
  EXPECT_DOUBLE_EQ(determinant(matrixOf(3, 3, {2, 0, 1, 1, 3, 2, 1, 1, 2})), 6.0);
}

TEST(Matrix, InverseAndSolveLeaveTheArgumentUnchanged) {
  // The zero in the top left corner cannot serve as a pivot, so both inverse and solve must
  // exchange rows.
  MatrixPtr a = matrixOf(3, 3, {0, 2, 1, 1, 1, 0, 3, 0, 1});
  MatrixPtr original = makeMatrix(3, 3);
  original->copyFrom(*a);

  MatrixPtr inv = inverse(a);
  MatrixPtr identity = a * inv;
  for (std::size_t i = 0; i < 3; ++i) {
    for (std::size_t j = 0; j < 3; ++j) {
      EXPECT_NEAR((*identity)(i, j), i == j ? 1.0 : 0.0, 1e-14);
    }
  }

  VectorPtr b = makeVector(3);
  (*b)[0] = 5;  // x = (1, 2, 1)
  (*b)[1] = 3;
  (*b)[2] = 4;
  VectorPtr x = solve(a, b);
  EXPECT_NEAR((*x)[0], 1.0, 1e-14);
  EXPECT_NEAR((*x)[1], 2.0, 1e-14);
  EXPECT_NEAR((*x)[2], 1.0, 1e-14);

  // Compared only after both calls, so a factorisation done in place by either of them would show.
  for (std::size_t k = 0; k < 9; ++k) {
    EXPECT_EQ(a->data[k], original->data[k]);
  }
}
