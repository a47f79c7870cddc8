/*
 * Creates, copies and combines dense vectors whose record the numerical library reads directly.
 * Operators that return a VectorPtr by value allocate a fresh result through makeVector, while the
 * compound ones write into their left operand. Element-wise arithmetic takes its length from the
 * left operand, so the right one must be at least as long.
 */
#include "VecMat/Vector.h"

#include <gsl/gsl_blas.h>

#include <cmath>
#include <new>

namespace Tarvik {

namespace {

double* allocateArray(std::size_t count) {
  if (count == 0) {
    return nullptr;
  }
  // Uninitialised on purpose: every creator fills the array before it is read.
  return new double[count];
}

// The rule receives a position, not a value, so callers read through operator[] and a view's
// stride is respected. The result is freshly made with stride 1, which is why it can be written
// through the raw pointer.
template <typename Rule>
VectorPtr elementWise(const Vector& a, Rule rule) {
  VectorPtr result = makeVector(a.size);
  double* out = result->data;
  for (std::size_t k = 0; k < a.size; ++k) {
    out[k] = rule(k);
  }
  return result;
}

}  // namespace

Vector::Vector() : gsl_vector{0, 1, nullptr, nullptr, 0} {}

// The owner flag is set only when an array was allocated; an empty vector holds a null pointer and
// has nothing to delete.
Vector::Vector(std::size_t count)
    : gsl_vector{count, 1, allocateArray(count), nullptr, count > 0 ? 1 : 0} {}

Vector::Vector(double* first, std::size_t count, std::size_t step)
    : gsl_vector{count, step, first, nullptr, 0} {}

// The base copy takes over the array pointer and owner flag. Clearing them in the source leaves a
// single owner, so the array is deleted once.
Vector::Vector(Vector&& other) noexcept : gsl_vector(other) {
  other.size = 0;
  other.data = nullptr;
  other.owner = 0;
}

Vector::~Vector() {
  if (owner != 0) {
    delete[] data;
  }
}

void Vector::fill(double value) { gsl_vector_set_all(this, value); }

// Lengths must match; otherwise the library calls its error handler and copies nothing.
void Vector::copyFrom(const gsl_vector& source) { gsl_vector_memcpy(this, &source); }

VectorPtr makeVector(std::size_t count) { return std::make_shared<Vector>(count); }

VectorPtr copyOf(const Vector& v) {
  VectorPtr result = makeVector(v.size);
  gsl_vector_memcpy(result.get(), &v);
  return result;
}

VectorPtr operator/(const VectorPtr& v, double s) {
  const Vector& x = *v;
  return elementWise(x, [&x, s](std::size_t k) { return x[k] / s; });
}

VectorPtr operator*(double s, const VectorPtr& v) {
  const Vector& x = *v;
  return elementWise(x, [&x, s](std::size_t k) { return s * x[k]; });
}

VectorPtr operator+(const VectorPtr& a, const VectorPtr& b) {
  const Vector& x = *a;
  const Vector& y = *b;
  return elementWise(x, [&x, &y](std::size_t k) { return x[k] + y[k]; });
}

VectorPtr operator-(const VectorPtr& a, const VectorPtr& b) {
  const Vector& x = *a;
  const Vector& y = *b;
  return elementWise(x, [&x, &y](std::size_t k) { return x[k] - y[k]; });
}

Vector& operator+=(Vector& a, const Vector& b) {
  for (std::size_t k = 0; k < a.size; ++k) {
    a[k] += b[k];
  }
  return a;
}

Vector& operator-=(Vector& a, const Vector& b) {
  for (std::size_t k = 0; k < a.size; ++k) {
    a[k] -= b[k];
  }
  return a;
}

const VectorPtr& operator+=(const VectorPtr& a, const VectorPtr& b) {
  *a += *b;
  return a;
}

const VectorPtr& operator-=(const VectorPtr& a, const VectorPtr& b) {
  *a -= *b;
  return a;
}

VectorPtr exp(const VectorPtr& v) {
  const Vector& x = *v;
  return elementWise(x, [&x](std::size_t k) { return std::exp(x[k]); });
}

// With unequal lengths the library reports an error without computing, and the result stays 0 if
// its handler returns.
double dot(const gsl_vector& a, const gsl_vector& b) {
  double result = 0.0;
  gsl_blas_ddot(&a, &b, &result);
  return result;
}

double norm(const gsl_vector& v) { return gsl_blas_dnrm2(&v); }

}  // namespace Tarvik
