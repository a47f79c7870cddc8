#pragma once

#include <cstddef>
#include <vector>

#include "FEM/Mesh.h"
#include "products/HestonParams.h"

namespace fem_test {

inline Tarvik::VectorPtr vectorOf(const std::vector<double>& values) {
  Tarvik::VectorPtr v = Tarvik::makeVector(values.size());
  for (std::size_t k = 0; k < values.size(); ++k) {
    (*v)[k] = values[k];
  }
  return v;
}

// Grids with uneven steps, so that a mix-up of the two directions or of
// neighbouring cells shows; all values are exact binary fractions.
inline Tarvik::VectorPtr unevenVarianceGrid() { return vectorOf({0.0, 0.125, 0.375, 0.5, 1.0}); }
inline Tarvik::VectorPtr unevenLogSpotGrid() { return vectorOf({-1.5, -0.75, -0.5, 0.25, 0.5, 2.0}); }

inline Tarvik::HestonParams hestonParams(double rate, double dividend, double kappa, double theta,
                                         double sigma, double rho) {
  return Tarvik::makeHestonParams(100.0, rate, dividend, kappa, theta, sigma, rho, 0.04);
}

}  // namespace fem_test
