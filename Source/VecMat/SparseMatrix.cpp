#include "VecMat/SparseMatrix.h"

#include <gsl/gsl_spblas.h>

#include <limits>
#include <new>

#include "VecMat/LibraryMemory.h"

namespace Tarvik {

namespace {

// Room for ten entries a row. The library's coordinate form takes about 49 bytes
// an entry, with its search tree; 64 leaves a margin.
constexpr std::size_t entriesPerRow = 10;
constexpr std::size_t libraryBytesPerEntry = 64;

std::size_t reservedEntries(std::size_t rows) {
  if (rows > std::numeric_limits<std::size_t>::max() / (entriesPerRow * libraryBytesPerEntry)) {
    throw std::bad_alloc();
  }
  requireLibraryMemory(entriesPerRow * rows, libraryBytesPerEntry);
  return entriesPerRow * rows;
}

}  // namespace

SparseMatrix::SparseMatrix(std::size_t rows, std::size_t columns)
    : matrix(gsl_spmatrix_alloc_nzmax(rows, columns, reservedEntries(rows), GSL_SPMATRIX_COO)) {
  if (matrix == nullptr) {
    throw std::bad_alloc();
  }
}

SparseMatrix::~SparseMatrix() {
  if (matrix != nullptr) {
    gsl_spmatrix_free(matrix);
  }
}

double SparseMatrix::get(std::size_t i, std::size_t j) const { return gsl_spmatrix_get(matrix, i, j); }

void SparseMatrix::set(std::size_t i, std::size_t j, double x) { gsl_spmatrix_set(matrix, i, j, x); }

// One search of the library's tree for a stored entry instead of two (get, then
// set); an absent entry becomes 0 + x, as get-then-set would store.
void SparseMatrix::add(std::size_t i, std::size_t j, double x) {
  double* entry = gsl_spmatrix_ptr(matrix, i, j);
  if (entry != nullptr) {
    *entry = *entry + x;
  } else {
    set(i, j, 0.0 + x);
  }
}

VectorPtr SparseMatrix::multiply(const gsl_vector& x) const {
  VectorPtr y = makeVector(matrix->size1);
  gsl_spblas_dgemv(CblasNoTrans, 1.0, matrix, &x, 0.0, y.get());
  return y;
}

}  // namespace Tarvik
