// The model's jump rows and the pieces' range through X_BrantelPrice's
// request: QuantLib's Bates engine's price and its piecewise engine's
// published value by the formula, a piecewise American by the scheme, and
// the texts for what cannot be priced or read.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "request/PriceWithGreeksRequest.h"
#include "request/RequestRanges.h"
#include "support/TableMatrix.h"

namespace Tarvik {
namespace {

const MatrixPtr readme = modelRange({100, 0.05, 0, 1, 2, 0.04, 0.3, -0.7, 0.04});

PriceAndGreeks priced(const char* product, const MatrixPtr& model, int callPut, const ModelTables& extensions,
                      const std::string& method = {}) {
  return priceWithGreeksRequest(product, model, nullptr, callPut, 100, 0, 0, 0, StopQuery{}, method, {}, extensions);
}

TEST(ModelExtensions, JumpsAndPiecesPriceByTheFormulaAsQuantLibsEngines) {
  // QuantLib's Bates engine (adaptive Gauss-Lobatto at 1e-13) on the README
  // model with λ 0.5, ν -0.1, δ 0.15: the call K 100 is 11.668165037083.
  const PriceAndGreeks bates = priced("Vanilla", readme, 1, {table({{0.5}, {-0.1}, {0.15}}), {}});
  EXPECT_NEAR(bates.price, 11.668165037083, 1e-9);
  // QuantLib's piecewise engine's published value (its test suite).
  const MatrixPtr flat = modelRange({100, 0, 0, 396 / 365.0, 1, 0.16, 0.01, 0.5, 0.1});
  const MatrixPtr pieces = table({{0.01, 1, 0.16, 0.01, 0.5}, {0.5, 0.3, 0.06, 0.2, -0.75}, {2, 4, 0.36, 0.6, -0.25}});
  const PriceAndGreeks piecewise = priced("Vanilla", flat, 1, {{}, pieces});
  EXPECT_NEAR(piecewise.price, 17.43851162589377, 1e-9);
  // All three jump rows blank are no jumps.
  const double nan = std::nan("");
  const PriceAndGreeks none = priced("Vanilla", readme, 1, {table({{nan}, {nan}, {nan}}), {}});
  EXPECT_NEAR(none.price, 10.394218565150158, 1e-9);
  // The scheme prices the pieces: an American put above the European.
  const MatrixPtr withRate = modelRange({100, 0.05, 0, 396 / 365.0, 1, 0.16, 0.01, 0.5, 0.1});
  const PriceAndGreeks european = priced("Vanilla", withRate, 0, {{}, pieces});
  const PriceAndGreeks american = priced("American", withRate, 0, {{}, pieces});
  std::printf("piecewise European put %.6f, American put %.6f +- %.1e\n", european.price, american.price,
              american.error);
  EXPECT_GT(american.price, european.price + american.error);
  EXPECT_LE(american.error, 1e-3);
}

TEST(ModelExtensions, WhatCannotBePricedOrReadIsRefusedWithTexts) {
  const double nan = std::nan("");
  struct Case {
    const char* product;
    ModelTables extensions;
    const char* text;
  };
  const Case cases[] = {
      {"Vanilla", {table({{0.5}, {nan}, {0.15}}), {}}, "model: jump mean (row 11) is blank"},
      {"Vanilla", {table({{-1.0}, {0.0}, {0.1}}), {}}, "model: jump intensity (row 10) must be between 0 and 1000"},
      {"Vanilla", {table({{1.0}, {9.0}, {0.1}}), {}}, "model: jump mean (row 11) must be between -5 and 5"},
      {"Vanilla", {{}, table({{1, 2, 0.04, 0.3}})}, "pieces: a range of five columns"},
      {"Vanilla", {{}, table({{1, 2, 0.04, 0.3, -0.7}, {0.5, 2, 0.04, 0.3, -0.7}})},
       "pieces: end time (row 2) must be after the row before"},
      {"Vanilla", {{}, table({{1, 0, 0.04, 0.3, -0.7}})}, "pieces: kappa (row 1) must be above 0"},
      {"Vanilla", {{}, table({{1, 2, 0.04, 0.3, -1.5}})}, "pieces: rho (row 1) must be between -1 and 1"},
  };
  // The scheme takes jumps only beside a diffusing variance.
  const MatrixPtr flatVariance = modelRange({100, 0.05, 0, 1, 2, 0.04, 0, -0.7, 0.04});
  try {
    priced("American", flatVariance, 0, {table({{0.5}, {-0.1}, {0.15}}), {}});
    ADD_FAILURE() << "no failure for jumps beside sigma 0";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("jumps on the scheme need a volatility of variance above 0"),
              std::string::npos)
        << e.what();
  }
  for (const Case& c : cases) {
    try {
      priced(c.product, readme, 1, c.extensions);
      ADD_FAILURE() << "no failure for " << c.text;
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace Tarvik
