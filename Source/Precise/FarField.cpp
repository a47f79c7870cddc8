#include "Precise/FarField.h"

#include <algorithm>
#include <cmath>

namespace Tarvik {

namespace {

double normalCdf(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }
double normalPdf(double x) { return std::exp(-0.5 * x * x) / std::sqrt(2.0 * 3.14159265358979323846); }

// (1 - exp(-y))/y without the cancellation near 0.
double meanFactor(double y) { return y < 1e-8 ? 1.0 - 0.5 * y : -std::expm1(-y) / y; }

}  // namespace

FarFieldValue farFieldValue(const HestonParams& params, double strike, bool put, double variance, double logSpot,
                            double tau) {
  const double h = put ? -1.0 : 1.0;
  const double spotTerm = std::exp(logSpot - params.dividend * tau);
  const double strikeTerm = strike * std::exp(-params.rate * tau);
  const double weight = meanFactor(params.kappa * tau);
  const double mean = std::max(params.theta + (variance - params.theta) * weight, 0.0);
  const double spread = std::sqrt(mean * tau);
  FarFieldValue result;
  if (!(spread > 1e-12)) {
    result.value = std::max(h * (spotTerm - strikeTerm), 0.0);
    return result;
  }
  const double d1 = (std::log(spotTerm / strikeTerm) + 0.5 * spread * spread) / spread;
  const double d2 = d1 - spread;
  result.value = h * (spotTerm * normalCdf(h * d1) - strikeTerm * normalCdf(h * d2));
  // dV/d(mean) = spot·n(d1)·√τ / (2√mean), times d(mean)/dv = weight.
  result.varianceDerivative = spotTerm * normalPdf(d1) * std::sqrt(tau) / (2.0 * std::sqrt(mean)) * weight;
  return result;
}

}  // namespace Tarvik
