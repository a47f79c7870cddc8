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
    // Estrin's scheme: a third of Horner's chain of dependent operations.
    const double u2 = u * u;
    const double u4 = u2 * u2;
    const double p01 = c[0] + c[1] * u;
    const double p23 = c[2] + c[3] * u;
    const double p45 = c[4] + c[5] * u;
    const double p67 = c[6] + c[7] * u;
    const double p89 = c[8] + c[9] * u;
    const double p03 = p01 + p23 * u2;
    const double p47 = p45 + p67 * u2;
    return p03 + (p47 + p89 * u4) * u4;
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
