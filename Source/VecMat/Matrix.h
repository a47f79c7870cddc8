#pragma once

#include <gsl/gsl_matrix.h>

#include <cstddef>
#include <memory>

#include "VecMat/Vector.h"

namespace Tarvik {

// A dense row-major matrix laid out exactly as the numerical library's matrix
// record. Owning (owner 1) or a view into another matrix (owner 0); an owning
// matrix is never copied member-wise.
class Matrix : public gsl_matrix {
 public:
  Matrix();
  Matrix(std::size_t rows, std::size_t columns);
  // A view over foreign storage with the given row pitch; owns nothing.
  Matrix(double* first, std::size_t rows, std::size_t columns, std::size_t pitch);
  ~Matrix();

  Matrix(Matrix&& other) noexcept;
  Matrix& operator=(Matrix&&) = delete;
  Matrix(const Matrix&) = delete;
  Matrix& operator=(const Matrix&) = delete;

  double& operator()(std::size_t i, std::size_t j) { return data[i * tda + j]; }
  const double& operator()(std::size_t i, std::size_t j) const { return data[i * tda + j]; }

  void fill(double value);
  void copyFrom(const gsl_matrix& source);

  // Views; valid while this matrix lives. Start positions follow wrapIndex.
  Vector row(int i, int from = 0) const;
  Vector column(int j, int from = 0) const;
  Matrix block(int fromRow, int fromCol) const;
};

using MatrixPtr = std::shared_ptr<Matrix>;

// A new shared matrix of uninitialised elements, in one allocation.
MatrixPtr makeMatrix(std::size_t rows, std::size_t columns);

MatrixPtr operator*(double s, const MatrixPtr& a);
MatrixPtr operator*(const MatrixPtr& a, const MatrixPtr& b);
MatrixPtr operator+(const MatrixPtr& a, const MatrixPtr& b);
MatrixPtr transpose(const MatrixPtr& a);

// LU-based conveniences; the argument is never modified.
MatrixPtr inverse(const MatrixPtr& a);
double determinant(const MatrixPtr& a);
VectorPtr solve(const MatrixPtr& a, const gsl_vector& b);
inline VectorPtr solve(const MatrixPtr& a, const VectorPtr& b) { return solve(a, *b); }

}  // namespace Tarvik
