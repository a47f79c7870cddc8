#pragma once
// Forward-mode differentiation by hand for the characteristic functions'
// stable forms: a complex value with its derivatives in K complex inputs.

#include "Analytic/ComplexFunctions.h"

#include <array>
#include <complex>

namespace Tarvik {

// Every step the forms take is holomorphic in the inputs, so complex
// derivatives compose by the chain rule.
template <int K>
struct CfDual {
  using C = std::complex<double>;
  C v;
  std::array<C, K> d{};

  // An input: its value and a unit derivative in place `which`.
  static CfDual input(C value, int which) {
    CfDual r{value};
    r.d[static_cast<std::size_t>(which)] = 1.0;
    return r;
  }
};

template <int K>
CfDual<K> operator+(const CfDual<K>& a, const CfDual<K>& b) {
  CfDual<K> r{a.v + b.v};
  for (int k = 0; k < K; ++k) r.d[k] = a.d[k] + b.d[k];
  return r;
}
template <int K>
CfDual<K> operator-(const CfDual<K>& a, const CfDual<K>& b) {
  CfDual<K> r{a.v - b.v};
  for (int k = 0; k < K; ++k) r.d[k] = a.d[k] - b.d[k];
  return r;
}
template <int K>
CfDual<K> operator*(const CfDual<K>& a, const CfDual<K>& b) {
  CfDual<K> r{a.v * b.v};
  for (int k = 0; k < K; ++k) r.d[k] = a.d[k] * b.v + a.v * b.d[k];
  return r;
}
template <int K>
CfDual<K> operator*(std::complex<double> c, const CfDual<K>& a) {
  CfDual<K> r{c * a.v};
  for (int k = 0; k < K; ++k) r.d[k] = c * a.d[k];
  return r;
}
template <int K>
CfDual<K> operator/(const CfDual<K>& a, const CfDual<K>& b) {
  const std::complex<double> q = divide(a.v, b.v);
  const std::complex<double> inv = divide(1.0, b.v);
  CfDual<K> r{q};
  for (int k = 0; k < K; ++k) r.d[k] = (a.d[k] - q * b.d[k]) * inv;
  return r;
}
// The chain rule for f(a) with f(a.v) = value and f'(a.v) = slope.
template <int K>
CfDual<K> apply(const CfDual<K>& a, std::complex<double> value, std::complex<double> slope) {
  CfDual<K> r{value};
  for (int k = 0; k < K; ++k) r.d[k] = slope * a.d[k];
  return r;
}

// d/dz of ln(1+z)/z, whose value at z is l: (1/(1+z) - l)/z, by its series
// near 0 where that cancels.
inline std::complex<double> log1pOverSlope(std::complex<double> z, std::complex<double> l) {
  if (std::abs(z) < 3e-3) {
    // -1/2 + 2z/3 - 3z²/4 + 4z³/5 - 5z⁴/6 + 6z⁵/7: the next term is below 1e-15.
    std::complex<double> sum = 6.0 / 7.0;
    sum = sum * z - 5.0 / 6.0;
    sum = sum * z + 4.0 / 5.0;
    sum = sum * z - 3.0 / 4.0;
    sum = sum * z + 2.0 / 3.0;
    return sum * z - 0.5;
  }
  return divide(divide(1.0, 1.0 + z) - l, z);
}

// ln(1+z)/z with its derivatives.
template <int K>
CfDual<K> log1pOverDual(const CfDual<K>& z) {
  const std::complex<double> l = log1pOver(z.v);
  return apply(z, l, log1pOverSlope(z.v, l));
}

}  // namespace Tarvik
