#pragma once

#include <Eigen/Core>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Tarvik {

// Where one run of a fit ended: its unknowns, residuals and Jacobian, and
// whether it fitted (converged, with an implied volatility for every model
// price).
struct FitEnd {
  Eigen::VectorXd y, residuals;
  Eigen::MatrixXd jacobian;
  double rmse = std::numeric_limits<double>::infinity();
  bool fitted = false;
};

// A fit beats any that did not fit; among equals the lower RMSE wins.
inline bool beats(const FitEnd& e, const FitEnd& best) {
  return (e.fitted && !best.fitted) || (e.fitted == best.fitted && e.rmse < best.rmse);
}

// A calibration result's Σ r², largest |r| and RMSE over count quotes, from its residuals.
template <class Result>
void setResidualFigures(Result& result, double count) {
  result.sumSquares = 0.0;
  result.maxError = 0.0;
  for (double r : result.residuals) {
    result.sumSquares += r * r;
    result.maxError = std::max(result.maxError, std::fabs(r));
  }
  result.rmse = std::sqrt(result.sumSquares / count);
}

}  // namespace Tarvik
