/*
 * Implements dense matrices on top of the numerical library's own record, so that they can be
 * passed straight to its routines. The owner flag decides whether the destructor frees the
 * elements; rows, columns and blocks are views that share them. The arithmetic functions write
 * into new matrices, and inverse, determinant and solve each factorise a private copy through
 * LuFactors.
 */
#include "VecMat/Matrix.h"

#include <gsl/gsl_blas.h>
#include <gsl/gsl_linalg.h>
#include <gsl/gsl_permutation.h>

#include <limits>
#include <new>

namespace Tarvik {

namespace {

double* allocateArray(std::size_t rows, std::size_t columns) {
  if (rows == 0 || columns == 0) {
    return nullptr;
  }
  // Without this check rows * columns could wrap around and yield an array far too small for the
  // recorded sizes.
  if (rows > std::numeric_limits<std::size_t>::max() / columns) {
    throw std::bad_alloc();
  }
  // Uninitialised on purpose: every creator fills the array before it is read.
  return new double[rows * columns];
}

// Owns a permutation and an LU-factorised copy of a matrix for one call.
struct LuFactors {
  // If the permutation cannot be allocated, the destructor does not run, but the already built
  // member work still frees its array. The matrix must be square for the decomposition.
  explicit LuFactors(const Matrix& a) : work(a.size1, a.size2), permutation(gsl_permutation_alloc(a.size1)) {
    if (permutation == nullptr) {
      throw std::bad_alloc();
    }
    gsl_matrix_memcpy(&work, &a);
    gsl_linalg_LU_decomp(&work, permutation, &sign);
  }
  ~LuFactors() { gsl_permutation_free(permutation); }
  LuFactors(const LuFactors&) = delete;
  LuFactors& operator=(const LuFactors&) = delete;

  Matrix work;
  gsl_permutation* permutation;
  // Parity of the row swaps, set by the decomposition and needed for the determinant.
  int sign = 1;
};

}  // namespace

Matrix::Matrix() : gsl_matrix{0, 0, 0, nullptr, nullptr, 0} {}

// An empty matrix keeps its sizes but has no array, hence owner 0.
Matrix::Matrix(std::size_t rows, std::size_t columns)
    : gsl_matrix{rows, columns, columns, allocateArray(rows, columns), nullptr,
                 rows > 0 && columns > 0 ? 1 : 0} {}

Matrix::Matrix(double* first, std::size_t rows, std::size_t columns, std::size_t pitch)
    : gsl_matrix{rows, columns, pitch, first, nullptr, 0} {}

// The member-wise copy briefly leaves two owners; clearing the source's flag ensures that the
// array is deleted once.
Matrix::Matrix(Matrix&& other) noexcept : gsl_matrix(other) {
  other.size1 = 0;
  other.size2 = 0;
  other.data = nullptr;
  other.owner = 0;
}

// Matches the new[] in allocateArray. The library's gsl_matrix_free must not be used on these
// objects, as their block pointer is null.
Matrix::~Matrix() {
  if (owner != 0) {
    delete[] data;
  }
}

void Matrix::fill(double value) { gsl_matrix_set_all(this, value); }

void Matrix::copyFrom(const gsl_matrix& source) { gsl_matrix_memcpy(this, &source); }

Vector Matrix::row(int i, int from) const {
  const auto r = static_cast<std::size_t>(wrapIndex(i, size1));
  const auto f = static_cast<std::size_t>(wrapIndex(from, size2));
  return Vector(data + r * tda + f, size2 - f, 1);
}

// The stride is the row pitch. In a 3 x 4 matrix with pitch 4, wrapped positions c = 2 and f = 1
// start at element 1 · 4 + 2 = 6 and give 2 elements, 4 apart.
Vector Matrix::column(int j, int from) const {
  const auto c = static_cast<std::size_t>(wrapIndex(j, size2));
  const auto f = static_cast<std::size_t>(wrapIndex(from, size1));
  return Vector(data + f * tda + c, size1 - f, tda);
}

Matrix Matrix::block(int fromRow, int fromCol) const {
  const auto f1 = static_cast<std::size_t>(wrapIndex(fromRow, size1));
  const auto f2 = static_cast<std::size_t>(wrapIndex(fromCol, size2));
  const std::size_t rows = size1 - f1;
  const std::size_t columns = size2 - f2;
  if (rows == 0 || columns == 0) {
    // The library refuses empty submatrix views; an empty view needs no library record.
    return Matrix(nullptr, rows, columns, tda);
  }
  // The cast means that even a const matrix hands out a view through which its elements can be
  // changed.
  gsl_matrix_view view = gsl_matrix_submatrix(const_cast<Matrix*>(this), f1, f2, rows, columns);
  return Matrix(view.matrix.data, view.matrix.size1, view.matrix.size2, view.matrix.tda);
}

MatrixPtr makeMatrix(std::size_t rows, std::size_t columns) {
  return std::make_shared<Matrix>(rows, columns);
}

MatrixPtr operator*(double s, const MatrixPtr& a) {
  MatrixPtr result = makeMatrix(a->size1, a->size2);
  gsl_matrix_memcpy(result.get(), a.get());
  gsl_matrix_scale(result.get(), s);
  return result;
}

// The factor 0.0 makes the product overwrite the result, so its uninitialised elements do not
// enter the sums. The columns of a must equal the rows of b.
MatrixPtr operator*(const MatrixPtr& a, const MatrixPtr& b) {
  MatrixPtr result = makeMatrix(a->size1, b->size2);
  gsl_blas_dgemm(CblasNoTrans, CblasNoTrans, 1.0, a.get(), b.get(), 0.0, result.get());
  return result;
}

MatrixPtr operator+(const MatrixPtr& a, const MatrixPtr& b) {
  MatrixPtr result = makeMatrix(a->size1, a->size2);
  gsl_matrix_memcpy(result.get(), a.get());
  gsl_matrix_add(result.get(), b.get());
  return result;
}

MatrixPtr transpose(const MatrixPtr& a) {
  MatrixPtr result = makeMatrix(a->size2, a->size1);
  gsl_matrix_transpose_memcpy(result.get(), a.get());
  return result;
}

MatrixPtr inverse(const MatrixPtr& a) {
  LuFactors lu(*a);
  MatrixPtr result = makeMatrix(a->size1, a->size2);
  gsl_linalg_LU_invert(&lu.work, lu.permutation, result.get());
  return result;
}

// Multiplies the diagonal of U by the swap parity: for rows (0, 1) and (1, 0) one swap gives 1 · 1
// · -1 = -1.
double determinant(const MatrixPtr& a) {
  LuFactors lu(*a);
  return gsl_linalg_LU_det(&lu.work, lu.sign);
}

// Every call factorises again, so solving for many right-hand sides one by one repeats the costly
// part.
VectorPtr solve(const MatrixPtr& a, const gsl_vector& b) {
  LuFactors lu(*a);
  VectorPtr result = makeVector(a->size1);
  gsl_linalg_LU_solve(&lu.work, lu.permutation, &b, result.get());
  return result;
}

}  // namespace Tarvik
