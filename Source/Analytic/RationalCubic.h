#pragma once

namespace Tarvik {

// The shape-preserving rational cubic of Delbourgo and Gregory on [xl, xr]:
// values yl, yr and slopes dl, dr at the ends, and a control r ≥ 0 (r = 3 is
// the cubic Hermite, r → ∞ the straight line). Evaluated at the fraction
// t = (x - xl)/(xr - xl) and its complement u = 1 - t, both given so that
// either end keeps its digits.
struct RationalCubic {
  double xl, xr, yl, yr, dl, dr, r;
  double operator()(double t, double u) const;
};

// The control that gives second derivative curvature at the left end
// (atLeft) or the right end, raised to the least that keeps the interpolant
// monotone.
RationalCubic fitRationalCubic(double xl, double xr, double yl, double yr, double dl, double dr, double curvature,
                               bool atLeft);

}  // namespace Tarvik
