#include "Analytic/ComplexFunctions.h"

#include <cmath>

namespace Tarvik {

std::complex<double> logarithm(std::complex<double> z) {
  return {0.5 * std::log(z.real() * z.real() + z.imag() * z.imag()), std::atan2(z.imag(), z.real())};
}

std::complex<double> expm1(std::complex<double> z) {
  const double a = z.real();
  const double b = z.imag();
  const double half = std::sin(0.5 * b);
  return {std::expm1(a) * std::cos(b) - 2.0 * half * half, std::exp(a) * std::sin(b)};
}

std::complex<double> log1pOver(std::complex<double> z) {
  if (z == std::complex<double>(0.0, 0.0)) {
    return 1.0;
  }
  if (std::norm(z) > 0.25) {
    return divide(logarithm(1.0 + z), z);
  }
  // |1 + z|² - 1 = a(2 + a) + b², exact enough for small |z|.
  const double a = z.real();
  const double b = z.imag();
  const std::complex<double> log1p(0.5 * std::log1p(a * (2.0 + a) + b * b), std::atan2(b, 1.0 + a));
  return divide(log1p, z);
}

}  // namespace Tarvik
