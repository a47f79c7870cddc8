#include "Precise/ReadOff.h"

#include <cmath>

namespace Tarvik {

namespace {

struct Derivatives {
  double first = 0.0;
  double second = 0.0;
};

// First and second derivative at the middle of three points a < b < c.
Derivatives central(double a, double b, double c, double fa, double fb, double fc) {
  const double h1 = b - a;
  const double h2 = c - b;
  Derivatives d;
  d.first = -h2 / (h1 * (h1 + h2)) * fa + (h2 - h1) / (h1 * h2) * fb + h1 / (h2 * (h1 + h2)) * fc;
  d.second = 2.0 * (fa / (h1 * (h1 + h2)) - fb / (h1 * h2) + fc / (h2 * (h1 + h2)));
  return d;
}

// First derivative at the first of three points a < b < c.
double oneSided(double a, double b, double c, double fa, double fb, double fc) {
  const double h1 = b - a;
  const double h2 = c - b;
  return -(2.0 * h1 + h2) / (h1 * (h1 + h2)) * fa + (h1 + h2) / (h1 * h2) * fb - h1 / (h2 * (h1 + h2)) * fc;
}

}  // namespace

NodeGreeks readOff(const SpatialSystem& system, const MarchResult& march, std::size_t j0, std::size_t k0, double spot,
                   double v0) {
  const Eigen::VectorXd& u = march.today;
  auto value = [&](std::size_t j, std::size_t k) { return u[static_cast<Eigen::Index>(system.index(j, k))]; };
  const std::vector<double>& x = system.logSpot;
  const std::vector<double>& v = system.variance;

  NodeGreeks g;
  g.price = value(j0, k0);
  const Derivatives dx = central(x[k0 - 1], x[k0], x[k0 + 1], value(j0, k0 - 1), value(j0, k0), value(j0, k0 + 1));
  g.delta = dx.first / spot;
  g.gamma = (dx.second - dx.first) / (spot * spot);

  // At v0 = 0 the derivative by the variance is one-sided and finite, so the
  // derivative by the volatility, 2·√v0·∂V/∂v, is 0.
  double dv = 0.0;
  if (j0 == 0) {
    dv = oneSided(v[0], v[1], v[2], value(0, k0), value(1, k0), value(2, k0));
  } else {
    dv = central(v[j0 - 1], v[j0], v[j0 + 1], value(j0 - 1, k0), value(j0, k0), value(j0 + 1, k0)).first;
  }
  g.vega = 2.0 * std::sqrt(v0) * dv;

  const auto node = static_cast<Eigen::Index>(system.index(j0, k0));
  const double dTau =
      (3.0 * u[node] - 4.0 * march.oneStepBefore[node] + march.twoStepsBefore[node]) / (2.0 * march.lastStep);
  g.theta = -dTau;
  return g;
}

}  // namespace Tarvik
