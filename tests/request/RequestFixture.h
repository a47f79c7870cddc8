#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <stdexcept>
#include <string>

#include "VecMat/Matrix.h"
#include "request/PriceRequest.h"
#include "support/RaisedText.h"

// A column of numbers as the worksheet function hands a vertical range over.
inline Tarvik::MatrixPtr columnOf(std::initializer_list<double> values) {
  Tarvik::MatrixPtr m = Tarvik::makeMatrix(values.size(), 1);
  std::size_t k = 0;
  for (double x : values) {
    (*m)(k++, 0) = x;
  }
  return m;
}

// spot, rate, dividend, maturity, kappa, theta, sigma, rho, v0
inline Tarvik::MatrixPtr standardModel() { return columnOf({100, 0.05, 0, 1, 2, 0.04, 0.3, -0.7, 0.04}); }

// The text of the error a request raises, or "" when it prices.
inline std::string requestError(const char* name, const Tarvik::MatrixPtr& model, const Tarvik::MatrixPtr& settings,
                                int callPut = 1, double strike = 100, double lower = 80, double upper = 120,
                                double rebate = 0) {
  return test_support::raisedText(
      [&] { Tarvik::priceRequest(name, model, settings, callPut, strike, lower, upper, rebate); });
}

inline void expectSameTable(const Tarvik::Matrix& a, const Tarvik::Matrix& b) {
  ASSERT_EQ(a.size1, b.size1);
  ASSERT_EQ(a.size2, b.size2);
  for (std::size_t i = 0; i < a.size1; ++i) {
    for (std::size_t j = 0; j < a.size2; ++j) {
      ASSERT_EQ(a(i, j), b(i, j)) << "cell (" << i << ", " << j << ")";
    }
  }
}
