#pragma once

#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

#include "FEM/Mesh.h"
#include "products/HestonParams.h"

namespace products_test {

inline Tarvik::VectorPtr vectorOf(const std::vector<double>& values) {
  Tarvik::VectorPtr v = Tarvik::makeVector(values.size());
  for (std::size_t k = 0; k < values.size(); ++k) {
    (*v)[k] = values[k];
  }
  return v;
}

// Standard normal distribution and density, written independently of the code under test.
inline double normalCdf(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }
inline double normalPdf(double x) { return std::exp(-0.5 * x * x) / std::sqrt(2.0 * std::numbers::pi); }

// Undiscounted Black-Scholes price from the textbook formula.
inline double referenceBlack(double F, double K, double s, double tau, bool put) {
  const double sd = s * std::sqrt(tau);
  const double d1 = std::log(F / K) / sd + 0.5 * sd;
  const double d2 = d1 - sd;
  if (put) {
    return K * normalCdf(-d2) - F * normalCdf(-d1);
  }
  return F * normalCdf(d1) - K * normalCdf(d2);
}

// A 3 x 4 mesh: variances 0, 0.04, 0.1 and spots 80, 100, 125, 150. Node (j, k) is 4·j + k.
inline const std::vector<double>& smallVariances() {
  static const std::vector<double> v{0.0, 0.04, 0.1};
  return v;
}
inline const std::vector<double>& smallSpots() {
  static const std::vector<double> s{80.0, 100.0, 125.0, 150.0};
  return s;
}
inline Tarvik::Mesh smallMesh() {
  std::vector<double> logSpots;
  for (double s : smallSpots()) {
    logSpots.push_back(std::log(s));
  }
  return Tarvik::buildMesh(vectorOf(smallVariances()), vectorOf(logSpots));
}

inline Tarvik::HestonParams params(double rate, double dividend, double sigma) {
  return Tarvik::makeHestonParams(100.0, rate, dividend, 1.5, 0.04, sigma, -0.7, 0.04);
}

}  // namespace products_test
