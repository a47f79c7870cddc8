#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include <gsl/gsl_spmatrix.h>

namespace Tarvik {

// Kernels of the iterative solvers that write into caller-owned arrays. Each
// takes its terms in the order the library routine it replaces does, so the
// results are the same to the bit; what they save is the allocations, the
// copies and the separate passes.

// y = A·x over the stored entries in storage order, like the library's product
// of a coordinate-form matrix: every row sum starts from 0 and takes its terms
// in storage order. Consecutive entries of one row are summed in a register.
inline void cooProduct(const gsl_spmatrix& A, const double* x, double* y) {
  for (std::size_t r = 0; r < A.size1; ++r) {
    y[r] = 0.0;
  }
  const int* row = A.i;
  const int* col = A.p;
  const double* a = A.data;
  const std::size_t nz = A.nz;
  std::size_t n = 0;
  while (n < nz) {
    const int r = row[n];
    double sum = y[r];
    do {
      sum += a[n] * x[col[n]];
      ++n;
    } while (n < nz && row[n] == r);
    y[r] = sum;
  }
}

// Products y = A·v finished one row at a time in ascending rows, so that work
// on a row's result can share the product's pass, and work on the input v (its
// normalisation) can run just ahead of the rows that read it. Needs the stored
// entries grouped by row (SparseMatrix::groupRows); otherwise it falls back to
// preparing the whole input, the plain product and a pass over the rows, with
// the same results.
class RowProduct {
 public:
  explicit RowProduct(const gsl_spmatrix& A) : matrix(A) {
    const std::size_t rows = A.size1;
    start.assign(rows + 1, 0);
    ready.assign(rows, 0);
    std::size_t n = 0;
    std::size_t reach = 0;
    for (std::size_t r = 0; r < rows; ++r) {
      start[r] = n;
      while (n < A.nz && static_cast<std::size_t>(A.i[n]) == r) {
        reach = std::max(reach, static_cast<std::size_t>(A.p[n]) + 1);
        ++n;
      }
      // Row r reads input elements below `reach`; finishing it reads element r.
      ready[r] = std::max(reach, r + 1);
    }
    start[rows] = n;
    grouped = n == A.nz;
  }

  // prepare(end) readies the input elements below end (called with growing
  // ends, last with the input's size); finish(r, sum) takes row r's result.
  template <typename Prepare, typename Finish>
  void run(const double* v, double* scratch, Prepare&& prepare, Finish&& finish) const {
    const std::size_t rows = matrix.size1;
    if (!grouped) {
      prepare(matrix.size2);
      cooProduct(matrix, v, scratch);
      for (std::size_t r = 0; r < rows; ++r) {
        finish(r, scratch[r]);
      }
      return;
    }
    const int* col = matrix.p;
    const double* a = matrix.data;
    // Two rows at a time: their sums are independent chains of additions, each
    // still taking its own terms in storage order.
    std::size_t r = 0;
    for (; r + 1 < rows; r += 2) {
      prepare(ready[r + 1]);
      std::size_t n0 = start[r];
      std::size_t n1 = start[r + 1];
      const std::size_t end0 = start[r + 1];
      const std::size_t end1 = start[r + 2];
      double sum0 = 0.0;
      double sum1 = 0.0;
      for (; n0 < end0 && n1 < end1; ++n0, ++n1) {
        sum0 += a[n0] * v[col[n0]];
        sum1 += a[n1] * v[col[n1]];
      }
      for (; n0 < end0; ++n0) {
        sum0 += a[n0] * v[col[n0]];
      }
      for (; n1 < end1; ++n1) {
        sum1 += a[n1] * v[col[n1]];
      }
      finish(r, sum0);
      finish(r + 1, sum1);
    }
    if (r < rows) {
      prepare(ready[r]);
      double sum = 0.0;
      for (std::size_t n = start[r]; n < start[r + 1]; ++n) {
        sum += a[n] * v[col[n]];
      }
      finish(r, sum);
    }
    prepare(matrix.size2);
  }

 private:
  const gsl_spmatrix& matrix;
  std::vector<std::size_t> start;
  std::vector<std::size_t> ready;
  bool grouped = false;
};

// The library's Euclidean norm, fed one element at a time so that it can share
// a pass with other work: a running scale and scaled sum of squares.
class NormAccumulator {
 public:
  void add(double x) {
    if (x != 0.0) {
      const double ax = std::fabs(x);
      if (scale < ax) {
        ssq = 1.0 + ssq * (scale / ax) * (scale / ax);
        scale = ax;
      } else {
        ssq += (ax / scale) * (ax / scale);
      }
    }
  }
  // count: the number of elements added; a single element is its magnitude.
  double value(std::size_t count, double first) const {
    if (count == 1) {
      return std::fabs(first);
    }
    return scale * std::sqrt(ssq);
  }

 private:
  double scale = 0.0;
  double ssq = 1.0;
};

}  // namespace Tarvik
