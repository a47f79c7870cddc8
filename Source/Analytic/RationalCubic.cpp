#include "Analytic/RationalCubic.h"

#include <cmath>

namespace Tarvik {

namespace {

// Beyond this the interpolant is the straight line to rounding.
constexpr double largestControl = 1e15;

}  // namespace

double RationalCubic::operator()(double t, double u) const {
  const double h = xr - xl;
  const double numerator =
      yr * t * t * t + (r * yr - h * dr) * t * t * u + (r * yl + h * dl) * t * u * u + yl * u * u * u;
  return numerator / (1.0 + (r - 3.0) * t * u);
}

RationalCubic fitRationalCubic(double xl, double xr, double yl, double yr, double dl, double dr, double curvature,
                               bool atLeft) {
  const double h = xr - xl;
  const double slope = (yr - yl) / h;
  // y''(xl) = 2((r - 1)·dl + dr - r·Δ)·(-1/h) and y''(xr) = 2(dl + (r - 1)·dr - r·Δ)/h, solved for r.
  const double numerator = dr - dl + 0.5 * curvature * h;
  double r = atLeft ? numerator / (slope - dl) : numerator / (dr - slope);
  // Monotone where r ≥ (dl + dr)/Δ (r = 3: the Fritsch-Carlson bound of the cubic).
  const double monotone = slope != 0.0 ? (dl + dr) / slope : 0.0;
  if (!(r >= monotone)) {
    r = monotone;
  }
  if (!(r >= 0.0)) {
    r = 0.0;
  }
  if (!(r <= largestControl)) {
    r = largestControl;
  }
  return {xl, xr, yl, yr, dl, dr, r};
}

}  // namespace Tarvik
