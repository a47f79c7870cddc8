// An American whose spot lies in its exercise region has the greeks of its
// exercise value: delta 1 (call) or -1 (put), gamma, vega and theta 0.
#include <gtest/gtest.h>

#include <string>

#include "RequestFixture.h"
#include "products/AmericanVanilla.h"
#include "products/EuropeanVanilla.h"
#include "products/HestonParams.h"
#include "request/ExerciseGreeks.h"
#include "request/PriceWithGreeksRequest.h"

using namespace Tarvik;

namespace {

PriceAndGreeks american(double spot, double dividend, int callPut, double strike, const MatrixPtr& accuracy = nullptr) {
  return priceWithGreeksRequest("American", columnOf({spot, 0.05, dividend, 1, 2, 0.04, 0.3, -0.7, 0.04}), accuracy,
                                callPut, strike, 0, 0, 0, StopQuery{});
}

// Deep in the money, where holding on is worth nothing: a put far below its
// strike, a call far above it with a dividend yield above the rate; the
// default accuracy and a fixed grid alike.
TEST(ExerciseGreeks, DeepInTheExerciseRegionTheyAreTheExerciseValues) {
  struct Case {
    const char* what;
    double spot, dividend;
    int callPut;
    double strike;
    MatrixPtr accuracy;
  };
  const Case cases[] = {
      {"put, spot 60, strike 90", 60, 0, 0, 90, nullptr},
      {"put, spot 70, strike 90", 70, 0, 0, 90, nullptr},
      {"put, spot 70, strike 90, a fixed grid", 70, 0, 0, 90, columnOf({8, 24, 16})},
      {"put, spot 150, strike 300", 150, 0, 0, 300, nullptr},
      {"call, spot 100, strike 50, dividend 0.1", 100, 0.1, 1, 50, nullptr},
  };
  for (const Case& c : cases) {
    const PriceAndGreeks r = american(c.spot, c.dividend, c.callPut, c.strike, c.accuracy);
    const bool put = c.callPut == 0;
    // The payoff on the log-spot grid, e^(ln S), to rounding.
    EXPECT_NEAR(r.price, put ? c.strike - c.spot : c.spot - c.strike, 1e-12 * c.strike) << c.what;
    EXPECT_EQ(r.delta, put ? -1.0 : 1.0) << c.what;
    EXPECT_EQ(r.gamma, 0.0) << c.what;
    EXPECT_EQ(r.vega, 0.0) << c.what;
    EXPECT_EQ(r.theta, 0.0) << c.what;
  }
}

// Where holding on is worth something, the scheme's greeks stand: at the
// money, and just beyond the put's exercise boundary (about 76 here).
TEST(ExerciseGreeks, OutsideTheRegionTheSchemesGreeksStand) {
  for (const double spot : {78.0, 90.0, 100.0}) {
    const PriceAndGreeks r = american(spot, 0, 0, 90);
    EXPECT_GT(r.price, 90 - spot + r.error) << spot;
    EXPECT_GT(r.delta, -1.0) << spot;
    EXPECT_LT(r.delta, 0.0) << spot;
    EXPECT_GT(r.gamma, 0.0) << spot;
    EXPECT_GT(r.vega, 0.0) << spot;
  }
}

// The rule on its own: a price at the exercise value but for rounding, or
// within the estimate with the scheme's delta near ±1; never a coarse
// grid's estimate alone, nor another product.
TEST(ExerciseGreeks, TheRuleTakesThePriceAndTheSchemesDelta) {
  const HestonParams params = makeHestonParams(70, 0.05, 0, 2, 0.04, 0.3, -0.7, 0.04);
  const AmericanVanilla put(1, 90, 1);
  const auto result = [](double price, double delta, double error) {
    PriceAndGreeks r;
    r.price = price;
    r.delta = delta;
    r.gamma = 0.05;
    r.vega = 1.0;
    r.theta = -0.3;
    r.error = error;
    return r;
  };
  struct Case {
    const char* what;
    PriceAndGreeks given;
    bool exercised;
  };
  const Case cases[] = {
      {"at the exercise value, the delta across the region's edge", result(20, -0.98, 0), true},
      {"within rounding above it", result(20 + 1e-12, -0.9, 0.5), true},
      {"within the estimate, the delta at -1.00005", result(20.0004, -1.00005, 5e-4), true},
      {"within the estimate, the delta at -0.9", result(20.0004, -0.9, 5e-4), false},
      {"above it by more than the estimate", result(20.01, -1.0, 5e-4), false},
      {"a coarse grid's estimate alone", result(21, -0.8, 2.0), false},
  };
  for (const Case& c : cases) {
    const PriceAndGreeks r = withExerciseGreeks(put, params, c.given);
    EXPECT_EQ(r.price, c.given.price) << c.what;
    EXPECT_EQ(r.error, c.given.error) << c.what;
    if (c.exercised) {
      EXPECT_EQ(r.delta, -1.0) << c.what;
      EXPECT_EQ(r.gamma, 0.0) << c.what;
      EXPECT_EQ(r.vega, 0.0) << c.what;
      EXPECT_EQ(r.theta, 0.0) << c.what;
    } else {
      EXPECT_EQ(r.delta, c.given.delta) << c.what;
      EXPECT_EQ(r.gamma, c.given.gamma) << c.what;
      EXPECT_EQ(r.vega, c.given.vega) << c.what;
      EXPECT_EQ(r.theta, c.given.theta) << c.what;
    }
  }
  // Out of the money there is no exercise value to take; a European has no exercise at all.
  const HestonParams high = makeHestonParams(95, 0.05, 0, 2, 0.04, 0.3, -0.7, 0.04);
  EXPECT_EQ(withExerciseGreeks(put, high, result(0, -1.0, 0)).gamma, 0.05);
  EXPECT_EQ(withExerciseGreeks(EuropeanVanilla(1, 90, 1), params, result(20, -1.0, 0)).gamma, 0.05);
}

}  // namespace
