#include "Analytic/ScaledErfc.h"

#include "Analytic/QuietPolicy.h"

#include <boost/math/special_functions/erf.hpp>

#include <cmath>
#include <numbers>

namespace Tarvik {

namespace {

// Beyond this the asymptotic series is exact to rounding within 30 terms.
constexpr double seriesStart = 12.0;

}  // namespace

double scaledErfc(double z) {
  if (z < seriesStart) {
    // z² split exactly into hi + lo, so exp(z²) carries no error from the square.
    const double hi = z * z;
    const double lo = std::fma(z, z, -hi);
    return boost::math::erfc(z, quietPolicy()) * std::exp(hi) * (1.0 + lo);
  }
  // 1/(z√π) · Σ (-1)^k (2k-1)!! / (2z²)^k
  const double inv = 1.0 / (2.0 * z * z);
  double term = 1.0;
  double sum = 1.0;
  for (int k = 1; k < 30; ++k) {
    term *= -(2.0 * k - 1.0) * inv;
    sum += term;
    if (std::fabs(term) < 1e-17 * sum) {
      break;
    }
  }
  return sum / (z * std::sqrt(std::numbers::pi));
}

}  // namespace Tarvik
