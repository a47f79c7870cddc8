#pragma once

#include <gsl/gsl_vector.h>

#include <cstddef>
#include <memory>

#include "VecMat/WrapIndex.h"

namespace Tarvik {

// A dense vector laid out exactly as the numerical library's vector record, so a
// pointer to it goes to the library unchanged. It either owns its array (owner 1)
// or is a view into another object's array (owner 0). An owning vector is never
// copied member-wise: copies of values are explicit (copyOf, copyFrom).
class Vector : public gsl_vector {
 public:
  Vector();
  explicit Vector(std::size_t count);
  // A view over foreign storage; owns nothing.
  Vector(double* first, std::size_t count, std::size_t stride);
  ~Vector();

  Vector(Vector&& other) noexcept;
  Vector& operator=(Vector&&) = delete;
  Vector(const Vector&) = delete;
  Vector& operator=(const Vector&) = delete;

  // Signed access with wrap-around; a view's stride is honoured.
  double& operator()(int i) { return data[static_cast<std::size_t>(wrapIndex(i, size)) * stride]; }
  const double& operator()(int i) const { return data[static_cast<std::size_t>(wrapIndex(i, size)) * stride]; }
  // Direct access at position k < size.
  double& operator[](std::size_t k) { return data[k * stride]; }
  const double& operator[](std::size_t k) const { return data[k * stride]; }

  void fill(double value);
  void copyFrom(const gsl_vector& source);
};

using VectorPtr = std::shared_ptr<Vector>;

// A new shared vector of count uninitialised elements, in one allocation.
VectorPtr makeVector(std::size_t count);

VectorPtr copyOf(const Vector& v);
inline VectorPtr copyOf(const VectorPtr& v) { return copyOf(*v); }

VectorPtr operator/(const VectorPtr& v, double s);
VectorPtr operator*(double s, const VectorPtr& v);
VectorPtr operator+(const VectorPtr& a, const VectorPtr& b);
VectorPtr operator-(const VectorPtr& a, const VectorPtr& b);
const VectorPtr& operator+=(const VectorPtr& a, const VectorPtr& b);
const VectorPtr& operator-=(const VectorPtr& a, const VectorPtr& b);
Vector& operator+=(Vector& a, const Vector& b);
Vector& operator-=(Vector& a, const Vector& b);

VectorPtr exp(const VectorPtr& v);
double dot(const gsl_vector& a, const gsl_vector& b);
double norm(const gsl_vector& v);

}  // namespace Tarvik
