#pragma once

#include <complex>

namespace Tarvik {

// a/b by a·conj(b)/|b|², without the library's checks for infinite and NaN
// parts (several times faster; the characteristic function's values are finite
// and far from overflow).
inline std::complex<double> divide(std::complex<double> a, std::complex<double> b) {
  const double inv = 1.0 / (b.real() * b.real() + b.imag() * b.imag());
  return {(a.real() * b.real() + a.imag() * b.imag()) * inv, (a.imag() * b.real() - a.real() * b.imag()) * inv};
}

// The principal logarithm from ln|z|² / 2 and arg z, for |z| well inside the
// range of doubles and away from 1 (the library's accurate ln|z| near 1 is slow).
std::complex<double> logarithm(std::complex<double> z);

// e^z - 1 without the cancellation of e^z - 1 for small |z|.
std::complex<double> expm1(std::complex<double> z);

// ln(1 + z)/z on the principal branch, 1 at z = 0, without the cancellation
// of ln(1 + z) for small |z|.
std::complex<double> log1pOver(std::complex<double> z);

}  // namespace Tarvik
