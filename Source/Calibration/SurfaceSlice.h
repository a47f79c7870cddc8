#pragma once

#include "Calibration/SliceQuadrature.h"

#include <array>
#include <vector>

namespace Tarvik {

// κ, θ, σ, ρ, v0: the five numbers a calibration fits, in this order everywhere.
using HestonNumbers = std::array<double, 5>;

// A quote's normalised price with its derivatives in the five numbers.
using SliceValue = SliceValueOf<5>;

// The quotes of one maturity priced under the Heston model (SliceQuadrature.h),
// the control variate's w the model's expected total variance.
class SurfaceSlice : public SliceQuadrature<5> {
 public:
  SurfaceSlice(double spot, double maturity, double rate, double dividend, const std::vector<double>& strikes,
               double tolerance = 1e-12)
      : SliceQuadrature<5>(spot, maturity, rate, dividend, strikes, tolerance) {}

  // Every strike's value under the model (κ, θ > 0, σ > 0, |ρ| < 1, v0 > 0), in
  // the order of the strikes. evaluations() grows by the nodes this took.
  void evaluate(const HestonNumbers& model, std::vector<SliceValue>& out);
};

}  // namespace Tarvik
