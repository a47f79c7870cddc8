#include "Analytic/Erfcx.h"

#include <numbers>

namespace Tarvik {

namespace {

struct Piece {
  double centre;
  double inverseHalfWidth;
  double c[10];
};

#include "Analytic/ErfcxTable.inc"

}  // namespace

double erfcx(double z) {
  if (z < tableEnd) {
    const double y = 1.0 / (1.0 + z);
    int i = static_cast<int>((y - yStart) * piecesPerY);
    i = i < 0 ? 0 : (i >= pieces ? pieces - 1 : i);
    const Piece& p = table[i];
    const double u = (y - p.centre) * p.inverseHalfWidth;
    const double* c = p.c;
    return c[0] + u * (c[1] + u * (c[2] + u * (c[3] + u * (c[4] + u * (c[5] + u * (c[6] + u * (c[7] + u * (c[8] + u * c[9]))))))));
  }
  // 1/(z√π)·Σ (-1)^k (2k-1)!!/(2z²)^k: at z ≥ 30 the ninth term is below 1e-20.
  const double w = 1.0 / (2.0 * z * z);
  double term = 1.0;
  double sum = 1.0;
  for (int k = 1; k < 10; ++k) {
    term *= -(2.0 * k - 1.0) * w;
    sum += term;
  }
  return sum * std::numbers::inv_sqrtpi / z;
}

}  // namespace Tarvik
