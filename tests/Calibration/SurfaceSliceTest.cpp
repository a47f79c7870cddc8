// One maturity's quotes priced together: prices against QuantLib's analytic
// engine at its most accurate, and the Jacobian against differences of the
// price in each model number.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "../Analytic/QuantLibAnalytic.h"
#include "Calibration/SurfaceSlice.h"

namespace Tarvik {
namespace {

struct SliceCase {
  const char* name;
  double spot, rate, dividend, days;
  HestonNumbers model;  // κ, θ, σ, ρ, v0
};

// The DAX optimum, the Fang-Oosterlee model at ten years, a steep short
// skew, a small σ (the characteristic function's series branch) and a large one.
const SliceCase cases[] = {
    {"dax", 4468.17, 0.0357, 0.0, 14, {15.66277, 0.07459126, 3.361928, -0.5114913, 0.1956615}},
    {"fang-oosterlee", 100, 0.025, 0.0, 3650, {1.5768, 0.0398, 0.5751, -0.5711, 0.0175}},
    {"short-skew", 100, 0.03, 0.01, 30, {3.0, 0.04, 1.2, -0.9, 0.09}},
    {"small-sigma", 100, 0.01, 0.02, 365, {1.0, 0.05, 0.01, 0.3, 0.04}},
    {"large-sigma", 100, 0.0, 0.0, 730, {0.5, 0.1, 2.0, -0.3, 0.02}},
};

std::vector<double> strikesAround(double forward) {
  std::vector<double> k;
  for (double m : {0.6, 0.8, 0.9, 1.0, 1.1, 1.25, 1.5}) k.push_back(forward * m);
  return k;
}

TEST(SurfaceSlice, PricesMatchQuantLib) {
  for (const SliceCase& c : cases) {
    const double T = c.days / 365.0;
    const double forward = c.spot * std::exp((c.rate - c.dividend) * T);
    const double discount = std::exp(-c.rate * T);
    const std::vector<double> strikes = strikesAround(forward);
    SurfaceSlice slice(c.spot, T, c.rate, c.dividend, strikes);
    std::vector<SliceValue> values;
    slice.evaluate(c.model, values);
    const auto& m = c.model;
    const HestonCase ql{c.spot, c.rate, c.dividend, T, m[0], m[1], m[2], m[3], m[4]};
    for (std::size_t j = 0; j < strikes.size(); ++j) {
      const bool put = strikes[j] < forward;
      const double reference = quantLibHestonLobatto(ql, strikes[j], put);
      const double ours = values[j].beta * discount * std::sqrt(forward * strikes[j]);
      EXPECT_NEAR(ours, reference, 1e-10 * reference + 1e-12 * c.spot) << c.name << " K " << strikes[j];
    }
  }
}

// Central differences with steps of 1e-4 relative (ρ: 1e-4 absolute): their
// error is about 1e-8 of the slope, far above the quadrature's.
TEST(SurfaceSlice, JacobianMatchesDifferences) {
  for (const SliceCase& c : cases) {
    const double T = c.days / 365.0;
    const double forward = c.spot * std::exp((c.rate - c.dividend) * T);
    const std::vector<double> strikes = strikesAround(forward);
    SurfaceSlice slice(c.spot, T, c.rate, c.dividend, strikes, 1e-14);
    std::vector<SliceValue> values, up, down;
    slice.evaluate(c.model, values);
    for (int k = 0; k < 5; ++k) {
      const double h = k == 3 ? 1e-4 : 1e-4 * c.model[k];
      HestonNumbers plus = c.model, minus = c.model;
      plus[k] += h;
      minus[k] -= h;
      slice.evaluate(plus, up);
      slice.evaluate(minus, down);
      double largest = 0.0;
      for (const SliceValue& v : values) largest = std::max(largest, std::fabs(v.gradient[k]));
      for (std::size_t j = 0; j < strikes.size(); ++j) {
        const double difference = (up[j].beta - down[j].beta) / (2.0 * h);
        EXPECT_NEAR(values[j].gradient[k], difference, 1e-6 * largest + 1e-11)
            << c.name << " parameter " << k << " K " << strikes[j];
      }
    }
  }
}

}  // namespace
}  // namespace Tarvik
