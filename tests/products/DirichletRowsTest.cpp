/*
 * Checks how each product turns the matrix rows of its fixed nodes into identity rows. One test
 * fills every entry and expects all other rows unchanged; the other uses a sparse pattern and
 * expects no entry to be added. Both loop over the same table of products and their fixed log-spot
 * columns.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <set>
#include <vector>

#include "ProductTestSupport.h"
#include "products/DoubleNoTouch.h"

using namespace Tarvik;

namespace {

constexpr std::size_t V = 4;  // log-spot columns of the small mesh

// Gives each entry its own nonzero value, for example 2.03 at (2, 3), so a row that was moved or
// overwritten by mistake shows.
double original(std::size_t i, std::size_t j) { return 1.0 + 0.5 * static_cast<double>(i) + 0.01 * static_cast<double>(j); }

// The product pointer is not owned; it refers to the constants below, which live as long as the
// program.
struct RowsCase {
  const char* what;
  const Product* product;
  std::set<std::size_t> fixedColumns;  // log-spot columns whose rows become identity rows
};

// Products live as values of their own classes; the calls go through the base.
const EuropeanVanilla vanillaCall(1.0, 100.0, 0);
const EuropeanVanilla vanillaPut(1.0, 100.0, 1);
const DoubleBarrier barrier(1.0, 100.0, 0, 80.0, 150.0, 2.5);
const DoubleNoTouch noTouch(1.0, 100.0, 1, 80.0, 150.0);

std::vector<RowsCase> rowsCases() {
  return {
      {"vanilla call", &vanillaCall, {0}},
      {"vanilla put", &vanillaPut, {V - 1}},
      {"double barrier", &barrier, {0, V - 1}},
      {"double no-touch", &noTouch, {0, V - 1}},
  };
}

TEST(DirichletRows, FullPatternOnlyTheDirichletRowsChange) {
  const Mesh mesh = products_test::smallMesh();
  const std::size_t N = mesh.nodes.size();
  for (const RowsCase& c : rowsCases()) {
    SparseMatrix A(N, N);
    for (std::size_t i = 0; i < N; ++i) {
      for (std::size_t j = 0; j < N; ++j) {
        A.set(i, j, original(i, j));
      }
    }
    // The count of stored entries must stay the same: cleared entries become explicit zeros and
    // keep their place in the pattern.
    const std::size_t storedBefore = A.raw()->nz;
    c.product->setDirichletRows(A, mesh);
    EXPECT_EQ(A.raw()->nz, storedBefore) << c.what;
    for (std::size_t i = 0; i < N; ++i) {
      // Row i belongs to node i, whose log-spot column is i % V, so the same columns are fixed in
      // all three variance rows.
      const bool fixed = c.fixedColumns.count(i % V) != 0;
      for (std::size_t j = 0; j < N; ++j) {
        const double expected = fixed ? (i == j ? 1.0 : 0.0) : original(i, j);
        EXPECT_EQ(A.get(i, j), expected) << c.what << " entry (" << i << ", " << j << ")";
      }
    }
  }
}

// A fixed row becomes a true identity row only if its diagonal is already stored, so whoever
// assembles the matrix must store it.
TEST(DirichletRows, EntriesNeverStoredStayAbsent) {
  const Mesh mesh = products_test::smallMesh();
  const std::size_t N = mesh.nodes.size();
  for (const RowsCase& c : rowsCases()) {
    // Rows 0 and 3 (nodes (0, 0) and (0, 3)) hold one off-diagonal entry and no
    // diagonal; row 4 (node (1, 0)) its diagonal and a neighbour; row 6 is inside.
    SparseMatrix A(N, N);
    A.set(0, 5, 3.0);
    A.set(3, 2, 4.0);
    A.set(4, 4, 2.0);
    A.set(4, 1, -1.0);
    A.set(6, 6, 9.0);
    c.product->setDirichletRows(A, mesh);
    EXPECT_EQ(A.raw()->nz, 5u) << c.what;
    const bool lowFixed = c.fixedColumns.count(0) != 0;
    const bool highFixed = c.fixedColumns.count(V - 1) != 0;
    // An absent entry reads as 0; the 1 is not inserted even where row 0 is fixed.
    EXPECT_EQ(A.get(0, 0), 0.0) << c.what;
    EXPECT_EQ(A.get(3, 3), 0.0) << c.what;
    EXPECT_EQ(A.get(0, 5), lowFixed ? 0.0 : 3.0) << c.what;
    EXPECT_EQ(A.get(3, 2), highFixed ? 0.0 : 4.0) << c.what;
    // Row 4 does store its diagonal, so for products fixed on the low side 2 becomes 1 and the
    // neighbour -1 becomes 0.
    EXPECT_EQ(A.get(4, 4), lowFixed ? 1.0 : 2.0) << c.what;
    EXPECT_EQ(A.get(4, 1), lowFixed ? 0.0 : -1.0) << c.what;
    EXPECT_EQ(A.get(6, 6), 9.0) << c.what;
  }
}

}  // namespace
