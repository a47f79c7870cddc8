// The hand-written e^{ix}, e^z and square root of the characteristic function
// against the library's functions in long double.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <vector>

#include "Analytic/ComplexFunctions.h"

namespace Tarvik {
namespace {

// Magnitudes from 1e-12 to beyond the reduction's limit of 1e6, both signs,
// and the points next to multiples of π/4 where the quadrant changes.
TEST(ComplexFunctions, UnitPhaseWithinTwoUlpOfTheLibrary) {
  std::vector<double> xs = {0.0, -0.0, 1e-12, 0.5, 1.0, 2.0, 3.0, 10.0, 100.0, 12345.678, 999999.9, 1e6, 3e7, 1e12};
  for (int k = -40; k <= 40; ++k) {
    const double edge = k * std::numbers::pi / 4;
    xs.push_back(std::nextafter(edge, -1e300));
    xs.push_back(std::nextafter(edge, 1e300));
  }
  for (int i = 0; i < 2000; ++i) xs.push_back(std::ldexp(0.6180339887 * (i % 997) + 0.1, i % 21));
  for (double x0 : xs) {
    for (double x : {x0, -x0}) {
      const std::complex<double> p = unitPhase(x);
      const long double c = std::cos(static_cast<long double>(x));
      const long double s = std::sin(static_cast<long double>(x));
      EXPECT_NEAR(p.real(), static_cast<double>(c), 2.3e-16) << x;
      EXPECT_NEAR(p.imag(), static_cast<double>(s), 2.3e-16) << x;
    }
  }
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(std::isnan(unitPhase(nan).real()));
  EXPECT_TRUE(std::isnan(unitPhase(HUGE_VAL).imag()));
}

TEST(ComplexFunctions, ExponentialAndUnderflow) {
  for (const std::complex<double> z : {std::complex<double>(0.3, -2.0), std::complex<double>(-40.0, 1e5),
                                       std::complex<double>(5.0, 7.5), std::complex<double>(-700.0, 3.0)}) {
    const std::complex<long double> e = std::exp(std::complex<long double>(z));
    EXPECT_NEAR(std::abs(std::complex<long double>(exponential(z)) - e) / std::abs(e), 0.0, 4e-16) << z;
  }
  EXPECT_EQ(exponential({-800.0, 1.0}), std::complex<double>(0.0, 0.0));
  EXPECT_EQ(expDecay(-1e300), 0.0);
  EXPECT_DOUBLE_EQ(expDecay(-1.0), std::exp(-1.0));
}

// Re z > 0 only (the characteristic function's radicands), up to |z|² beyond
// the largest double, where the root is scaled.
TEST(ComplexFunctions, RootOfTheRightHalfPlane) {
  for (const std::complex<double> z :
       {std::complex<double>(1.0, 0.0), std::complex<double>(0.04, -3.0), std::complex<double>(1e-6, 1e6),
        std::complex<double>(2.5, 1e-9), std::complex<double>(1e200, -3e200), std::complex<double>(1e-300, 1e-300)}) {
    const std::complex<long double> r = std::sqrt(std::complex<long double>(z));
    const std::complex<double> mine = rootRightHalf(z);
    EXPECT_NEAR(std::abs(std::complex<long double>(mine) - r) / std::abs(r), 0.0, 4e-16) << z;
    EXPECT_GT(mine.real(), 0.0) << z;
  }
}

}  // namespace
}  // namespace Tarvik
