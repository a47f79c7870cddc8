#pragma once

#include <cmath>
#include <cstddef>

#include "VecMat/SparseKernels.h"

namespace Tarvik {

// The two orders of the sums in GMRES's Gram-Schmidt passes. Each policy gives
// the running sum of the first projection (fed one row at a time), the fused
// subtraction with a dot product, and the fused subtraction with the norm.

// The library's order: one running sum, and the library's scaled norm, so the
// results are the same to the bit as with the library's dot product and norm.
struct LibrarySums {
  class Projection {
   public:
    void add(std::size_t, double x) { sum += x; }
    double value() const { return sum; }

   private:
    double sum = 0.0;
  };

  static double subtractAndDot(double* next, double h, const double* v, const double* w, std::size_t n) {
    double projection = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
      next[i] -= h * v[i];
      projection += next[i] * w[i];
    }
    return projection;
  }

  static double subtractAndNorm(double* next, double h, const double* v, std::size_t n) {
    NormAccumulator length;
    for (std::size_t i = 0; i < n; ++i) {
      next[i] -= h * v[i];
      length.add(next[i]);
    }
    return length.value(n, next[0]);
  }
};

// The sums split into four partial sums (element i goes into sum i mod 4,
// combined as (s0 + s1) + (s2 + s3)). A single running sum is one chain of
// dependent additions, which bounds these passes by the adder's latency; four
// chains run side by side. The order of the additions differs from the
// library's dot product and norm, so the results agree with them to rounding,
// not to the bit; the order is fixed by this code alone and the build turns
// multiply-add contraction off, so every build gives the same bits.
struct SplitSums {
  class Projection {
   public:
    void add(std::size_t i, double x) { sum[i & 3] += x; }
    double value() const { return (sum[0] + sum[1]) + (sum[2] + sum[3]); }

   private:
    double sum[4] = {0.0, 0.0, 0.0, 0.0};
  };

// next -= h·v, returning the dot product of the new next with w.
static double subtractAndDot(double* next, double h, const double* v, const double* w, std::size_t n) {
  double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const double a0 = next[i] - h * v[i];
    const double a1 = next[i + 1] - h * v[i + 1];
    const double a2 = next[i + 2] - h * v[i + 2];
    const double a3 = next[i + 3] - h * v[i + 3];
    next[i] = a0;
    next[i + 1] = a1;
    next[i + 2] = a2;
    next[i + 3] = a3;
    s0 += a0 * w[i];
    s1 += a1 * w[i + 1];
    s2 += a2 * w[i + 2];
    s3 += a3 * w[i + 3];
  }
  for (; i < n; ++i) {
    next[i] -= h * v[i];
    s0 += next[i] * w[i];
  }
  return (s0 + s1) + (s2 + s3);
}

// next -= h·v, returning the Euclidean norm of the new next: a plain sum of
// squares, and the library's scaled one where the squares could overflow or
// lose their precision to underflow.
static double subtractAndNorm(double* next, double h, const double* v, std::size_t n) {
  double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const double a0 = next[i] - h * v[i];
    const double a1 = next[i + 1] - h * v[i + 1];
    const double a2 = next[i + 2] - h * v[i + 2];
    const double a3 = next[i + 3] - h * v[i + 3];
    next[i] = a0;
    next[i + 1] = a1;
    next[i + 2] = a2;
    next[i + 3] = a3;
    s0 += a0 * a0;
    s1 += a1 * a1;
    s2 += a2 * a2;
    s3 += a3 * a3;
  }
  for (; i < n; ++i) {
    next[i] -= h * v[i];
    s0 += next[i] * next[i];
  }
  const double squares = (s0 + s1) + (s2 + s3);
  // Between 2^-600 and 2^600 no square of an element can have overflowed, and
  // the sum is far enough above the subnormals that its share lost to underflow
  // is below rounding.
  if (squares > 0x1p-600 && squares < 0x1p+600) {
    return std::sqrt(squares);
  }
  if (n == 1) {
    return std::fabs(next[0]);
  }
  NormAccumulator length;
  for (std::size_t k = 0; k < n; ++k) {
    length.add(next[k]);
  }
  return length.value(n, next[0]);
}
};

}  // namespace Tarvik
