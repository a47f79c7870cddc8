#pragma once

#include "Calibration/LevenbergMarquardt.h"

namespace Tarvik {

// The fit's residuals with one more for each unknown, weight·(y - anchor): a
// weak pull of the unknowns toward the anchor, which settles the directions
// that the quotes leave free (their residuals change by less than the weight
// there) and hardly moves the others.
class PulledFit final : public LeastSquaresProblem {
 public:
  PulledFit(LeastSquaresProblem& fit, const Eigen::VectorXd& anchor, double weight)
      : fit_(fit), anchor_(anchor), weight_(weight) {}

  bool evaluate(const Eigen::VectorXd& y, Eigen::VectorXd& residuals, Eigen::MatrixXd& jacobian) override {
    if (!fit_.evaluate(y, quoteResiduals_, quoteJacobian_)) return false;
    const Eigen::Index m = quoteResiduals_.size(), n = y.size();
    residuals.resize(m + n);
    residuals << quoteResiduals_, weight_ * (y - anchor_);
    jacobian.resize(m + n, n);
    jacobian << quoteJacobian_, weight_ * Eigen::MatrixXd::Identity(n, n);
    return true;
  }

 private:
  LeastSquaresProblem& fit_;
  Eigen::VectorXd anchor_;
  double weight_;
  Eigen::VectorXd quoteResiduals_;
  Eigen::MatrixXd quoteJacobian_;
};

}  // namespace Tarvik
