#pragma once

#include <cmath>
#include <complex>

namespace Tarvik {

// a/b by a·conj(b)/|b|², without the library's checks for infinite and NaN
// parts (several times faster; the characteristic function's values are finite
// and far from overflow).
inline std::complex<double> divide(std::complex<double> a, std::complex<double> b) {
  const double inv = 1.0 / (b.real() * b.real() + b.imag() * b.imag());
  return {(a.real() * b.real() + a.imag() * b.imag()) * inv, (a.imag() * b.real() - a.real() * b.imag()) * inv};
}

// e^x, 0 below -708 without the library's underflow path (its errno handling
// costs more than the exponential): far in the Fourier tails the values are
// that small at every node.
inline double expDecay(double x) { return x < -708.0 ? 0.0 : std::exp(x); }

// e^{ix} = cos x + i·sin x for |x| < 1e6 by a Cody-Waite reduction to
// [-π/4, π/4] (π/2 in three parts of 33 bits: each product with the quotient
// is exact) and the sine and cosine kernels of fdlibm; within 1 ulp, half the
// library's time. Larger or not finite: the library's.
inline std::complex<double> unitPhase(double x) {
  if (!(std::fabs(x) < 1e6)) {
    return {std::cos(x), std::sin(x)};
  }
  constexpr double twoOverPi = 6.36619772367581382433e-01;
  constexpr double p1 = 1.57079632673412561417e+00;
  constexpr double p2 = 6.07710050630396597660e-11;
  constexpr double p3 = 2.02226624879595063154e-21;
  constexpr double shifter = 6755399441055744.0;  // 1.5·2^52: adding it rounds to an integer
  const double k = (x * twoOverPi + shifter) - shifter;
  const double r = ((x - k * p1) - k * p2) - k * p3;
  const double z = r * r;
  const double sr =
      r + r * z *
              (-1.66666666666666324348e-01 +
               z * (8.33333333332248946124e-03 +
                    z * (-1.98412698298579493134e-04 +
                         z * (2.75573137070700676789e-06 + z * (-2.50507602534068634195e-08 + z * 1.58969099521155010221e-10)))));
  const double cr =
      1.0 - 0.5 * z +
      z * z *
          (4.16666666666666019037e-02 +
           z * (-1.38888888888741095749e-03 +
                z * (2.48015872894767294178e-05 +
                     z * (-2.75573143513906633035e-07 + z * (2.08757232129817482790e-09 + z * -1.13596475577881948265e-11)))));
  // The quadrant k mod 4 swaps and signs the kernels.
  const int q = static_cast<int>(k) & 3;
  const bool swap = (q & 1) != 0;
  const double sinSign = 1.0 - (q & 2);
  const double cosSign = 1.0 - ((q + 1) & 2);
  return {cosSign * (swap ? sr : cr), sinSign * (swap ? cr : sr)};
}

// e^z as e^{Re z}·e^{i·Im z}: the library's exp checks for infinite and NaN
// parts first, which costs as much as the sine and cosine. 0 below e^{-708}
// without the phase (the Fourier tails' last nodes).
inline std::complex<double> exponential(std::complex<double> z) {
  if (z.real() < -708.0) {
    return 0.0;
  }
  return std::exp(z.real()) * unitPhase(z.imag());
}

// The principal square root of z with Re z > 0 (no cancellation there), from
// |z|² without hypot's cost; scaled only where |z|² would overflow or lose
// digits below the normal range (u beyond 1e77, or κ below 1e-150, in the
// characteristic function).
inline std::complex<double> rootRightHalf(std::complex<double> z) {
  double scale = 1.0;
  const double norm = z.real() * z.real() + z.imag() * z.imag();
  if (!(norm < 1e300)) {
    z *= 1e-200;
    scale = 1e100;
  } else if (norm < 1e-300) {
    z *= 1e200;
    scale = 1e-100;
  }
  const double r = std::sqrt(z.real() * z.real() + z.imag() * z.imag());
  const double t = std::sqrt(0.5 * (r + z.real()));
  return {scale * t, scale * 0.5 * z.imag() / t};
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
