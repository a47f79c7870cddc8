/*
 * Checks vectors that are GSL records, either owning their array or viewing elements of a matrix
 * at a stride. Signed positions go through wrapIndex, binary operators and exp return new shared
 * vectors, and the compound operators write into the array already there. The last test runs the
 * same operators on a matrix column, where a loop that ignored the stride would touch neighbouring
 * elements.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "VecMat/Matrix.h"
#include "VecMat/Vector.h"

using namespace Tarvik;

namespace {

VectorPtr vectorOf(std::initializer_list<double> values) {
  VectorPtr v = makeVector(values.size());
  std::size_t k = 0;
  for (double x : values) {
    (*v)[k++] = x;
  }
  return v;
}

}  // namespace

TEST(Vector, ConstructionRecords) {
  Vector empty;
  EXPECT_EQ(empty.size, 0u);
  EXPECT_EQ(empty.stride, 1u);
  EXPECT_EQ(empty.data, nullptr);
  EXPECT_EQ(empty.block, nullptr);
  EXPECT_EQ(empty.owner, 0);

  Vector zero(0);
  EXPECT_EQ(zero.data, nullptr);
  EXPECT_EQ(zero.owner, 0);

  Vector three(3);
  EXPECT_EQ(three.size, 3u);
  EXPECT_EQ(three.stride, 1u);
  EXPECT_NE(three.data, nullptr);
  EXPECT_EQ(three.block, nullptr);
  EXPECT_EQ(three.owner, 1);

  static_assert(sizeof(Vector) == sizeof(gsl_vector), "Vector adds no field");
  // A member-wise copy would leave two owners of one array. Copies are made through copyOf or
  // copyFrom instead.
  static_assert(!std::is_copy_constructible_v<Vector>, "an owning vector is never copied member-wise");
}

// A negative index wraps by whole multiples of the size, so with size 5 both -6 and -11 land on 4.
// An index at or past the end becomes the size itself, as 9 becomes 5, which lets callers form an
// empty remainder. With size 0 the result is 0.
TEST(Vector, WrapIndexRule) {
  struct Case {
    int index;
    std::size_t size;
    int expected;
  };
  const Case cases[] = {{0, 5, 0}, {2, 5, 2}, {4, 5, 4}, {-1, 5, 4}, {-5, 5, 0},
                        {-6, 5, 4}, {-11, 5, 4}, {5, 5, 5}, {9, 5, 5}, {0, 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(wrapIndex(c.index, c.size), c.expected) << "index " << c.index << " size " << c.size;
  }
}

TEST(Vector, SignedAccessWrapsAround) {
  VectorPtr v = vectorOf({10, 11, 12, 13, 14});
  // Addresses are compared, not values, to show that both forms of access reach the same element.
  EXPECT_EQ(&(*v)(-1), &(*v)[4]);
  EXPECT_EQ(&(*v)(-6), &(*v)[4]);
  EXPECT_EQ(&(*v)(2), &(*v)[2]);
  (*v)(-2) = 99.0;
  EXPECT_EQ((*v)[3], 99.0);
}

TEST(Vector, ElementWiseOperatorsMakeNewVectors) {
  VectorPtr a = vectorOf({1, 2, 3});
  VectorPtr b = vectorOf({0.5, -1, 4});

  VectorPtr sum = a + b;
  VectorPtr difference = a - b;
  VectorPtr scaled = 2.0 * a;
  VectorPtr divided = a / 3.0;
  VectorPtr exponential = Tarvik::exp(a);

  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ((*sum)[k], (*a)[k] + (*b)[k]);
    EXPECT_EQ((*difference)[k], (*a)[k] - (*b)[k]);
    EXPECT_EQ((*scaled)[k], 2.0 * (*a)[k]);
    // A true division, which differs from multiplying by 1/3 for some values.
    EXPECT_EQ((*divided)[k], (*a)[k] / 3.0);
    EXPECT_EQ((*exponential)[k], std::exp((*a)[k]));
  }
  EXPECT_EQ((*a)[0], 1.0);
  EXPECT_EQ((*b)[2], 4.0);
  // Each result must be an object of its own; an operator that returned its left operand would
  // fail here.
  for (const VectorPtr& result : {sum, difference, scaled, divided, exponential}) {
    EXPECT_NE(result, a);
    EXPECT_EQ(result->size, 3u);
  }
}

TEST(Vector, SelfSumDoublesWithoutChangingOperand) {
  VectorPtr a = vectorOf({1, -2, 3.5});
  VectorPtr doubled = a + a;
  EXPECT_NE(doubled, a);
  EXPECT_EQ((*doubled)[0], 2.0);
  EXPECT_EQ((*doubled)[1], -4.0);
  EXPECT_EQ((*doubled)[2], 7.0);
  EXPECT_EQ((*a)[2], 3.5);
}

TEST(Vector, InPlaceOperatorsKeepTheObject) {
  VectorPtr a = vectorOf({1, 2, 3});
  VectorPtr b = vectorOf({1, 1, 1});
  // Kept to prove that += writes into the existing array instead of replacing it.
  double* array = a->data;
  a += b;
  EXPECT_EQ(a->data, array);
  EXPECT_EQ((*a)[2], 4.0);
  a -= b;
  a -= b;
  EXPECT_EQ((*a)[0], 0.0);
  EXPECT_EQ((*a)[2], 2.0);
}

TEST(Vector, FillCopyDotAndNorm) {
  VectorPtr a = makeVector(4);
  a->fill(2.0);
  VectorPtr b = vectorOf({1, 2, 3, 4});
  // 2 * (1 + 2 + 3 + 4) = 20, and the squares of 1 to 4 add up to 30.
  EXPECT_DOUBLE_EQ(dot(*a, *b), 20.0);
  EXPECT_DOUBLE_EQ(norm(*b), std::sqrt(30.0));

  VectorPtr c = copyOf(b);
  // A separate array, so the later write to b must not reach c.
  EXPECT_NE(c->data, b->data);
  (*b)[0] = 100.0;
  EXPECT_EQ((*c)[0], 1.0);

  a->copyFrom(*c);
  EXPECT_EQ((*a)[3], 4.0);
}

// A column of a row-major matrix is a view with the row length as its stride:
// every access and every operator must step by it.
TEST(Vector, StridedViewsReadAndWriteTheirOwnElements) {
  MatrixPtr m = makeMatrix(3, 4);
  for (std::size_t i = 0; i < 3; ++i) {
    for (std::size_t j = 0; j < 4; ++j) {
      (*m)(i, j) = 10.0 * static_cast<double>(i) + static_cast<double>(j);
    }
  }
  Vector column = m->column(2);
  ASSERT_EQ(column.stride, 4u);
  EXPECT_EQ(column[1], 12.0);
  EXPECT_EQ(column(-1), 22.0);

  // The operators take shared pointers, so the view is moved into one. It still points into m,
  // which therefore has to outlive it.
  const VectorPtr view = std::make_shared<Vector>(std::move(column));
  const VectorPtr sum = view + view;
  const VectorPtr scaled = 0.5 * view;
  const VectorPtr e = Tarvik::exp(view / 10.0);
  for (std::size_t k = 0; k < 3; ++k) {
    const double expected = 10.0 * static_cast<double>(k) + 2.0;
    // The column holds 2, 12 and 22, so the sums are 4, 24 and 44.
    EXPECT_EQ((*sum)[k], 2 * expected) << k;
    EXPECT_EQ((*scaled)[k], 0.5 * expected) << k;
    EXPECT_DOUBLE_EQ((*e)[k], std::exp(expected / 10.0)) << k;
  }

  *view += *sum;
  // Element 1 was 12 and gains its doubled value 24. The write lands in the matrix itself, and the
  // elements on both sides must keep 11 and 13.
  EXPECT_EQ((*m)(1, 2), 36.0);
  EXPECT_EQ((*m)(1, 1), 11.0) << "an element beside the column changed";
  EXPECT_EQ((*m)(1, 3), 13.0) << "an element beside the column changed";
}
