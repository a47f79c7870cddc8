/*
 * Minimizes half the sum of squared residuals by damped Gauss-Newton steps. The loop solves for a
 * step from the current Jacobian and damping; takeTrialStep then either accepts the trial,
 * replacing the point, residuals, Jacobian and cost together, or leaves them as they are and
 * raises the damping for the next attempt.
 */
#include "Calibration/LevenbergMarquardt.h"

#include "VecMat/ErrorText.h"

#include <Eigen/QR>

#include <algorithm>
#include <cmath>

namespace Tarvik {

bool takeTrialStep(LeastSquaresProblem& problem, const Eigen::VectorXd& trial, const Eigen::VectorXd& step,
                   const Eigen::VectorXd& gradient, const LeastSquaresSettings& settings, Eigen::MatrixXd& J,
                   LeastSquaresOutcome& out, Damping& damping) {
  if (step.norm() <= settings.stepTolerance * (out.y.norm() + settings.stepTolerance)) {
    out.converged = true;
    return true;
  }
  ++out.evaluations;
  Eigen::VectorXd trialResiduals;
  Eigen::MatrixXd trialJ;
  // A trial with an infinite or NaN entry counts as having no value, so it is refused and never
  // reaches out or J.
  const bool valued =
      problem.evaluate(trial, trialResiduals, trialJ) && trialResiduals.allFinite() && trialJ.allFinite();
  const double trialCost = valued ? 0.5 * trialResiduals.squaredNorm() : HUGE_VAL;
  // The reduction the linear model predicts: -(gᵀδ + ½‖Jδ‖²).
  const double predicted = -(gradient.dot(step) + 0.5 * (J * step).squaredNorm());
  const double ratio = predicted > 0.0 ? (out.cost - trialCost) / predicted : -1.0;
  if (valued && ratio > 0.0) {
    const double reduction = out.cost - trialCost;
    const double before = out.cost;
    out.y = trial;
    out.residuals = trialResiduals;
    J = trialJ;
    out.cost = trialCost;
    // A ratio of 1 gives the factor 1/3, 0.5 gives 1, and 0.1 gives 1 + 0.8³ = 1.512, so a poor
    // but accepted step still raises the damping.
    damping.lambda *= std::max(1.0 / 3.0, 1.0 - std::pow(2.0 * ratio - 1.0, 3));
    damping.growth = 2.0;
    if (reduction <= settings.costTolerance * before) {
      out.converged = true;
      return true;
    }
    return false;
  }
  // Refusals in a row multiply the damping by 2, 4, 8 and so on, until an acceptance resets growth
  // to 2.
  damping.lambda *= damping.growth;
  damping.growth *= 2.0;
  return false;
}

LeastSquaresOutcome levenbergMarquardt(LeastSquaresProblem& problem, const Eigen::VectorXd& start,
                                       const LeastSquaresSettings& settings, const std::function<bool()>& stop) {
  const Eigen::Index n = start.size();
  LeastSquaresOutcome out;
  out.y = start;
  Eigen::MatrixXd J;
  ++out.evaluations;
  if (!problem.evaluate(out.y, out.residuals, J)) raiseError("the model has no value at the start");
  const Eigen::Index m = out.residuals.size();
  out.cost = 0.5 * out.residuals.squaredNorm();
  Eigen::VectorXd scale = J.colwise().norm().transpose();
  Damping damping;
  double& lambda = damping.lambda;
  // m is taken once, from the start, so later evaluations must return the same number of
  // residuals.
  Eigen::MatrixXd augmented(m + n, n);
  Eigen::VectorXd rhs(m + n);
  while (out.iterations < settings.maxIterations) {
    if (stop && stop()) {
      out.interrupted = true;
      return out;
    }
    ++out.iterations;
    const Eigen::VectorXd gradient = J.transpose() * out.residuals;
    if (gradient.lpNorm<Eigen::Infinity>() <= settings.gradientTolerance * std::max(out.cost, 1e-300)) {
      out.converged = true;
      return out;
    }
    for (Eigen::Index k = 0; k < n; ++k) scale[k] = std::max({scale[k], J.col(k).norm(), 1e-300});
    // The first damping: the mean squared column norm. A thousandth of it (the
    // usual choice) let the first steps overshoot and be refused, or lose a
    // start altogether; over the DAX surface from six starts and a noiseless
    // surface from three, 1 to 10 times it took the fewest iterations.
    if (lambda < 0.0) lambda = scale.squaredNorm() / static_cast<double>(n);
    augmented.topRows(m) = J;
    augmented.bottomRows(n).setZero();
    augmented.bottomRows(n).diagonal() = std::sqrt(lambda) * scale;
    rhs.head(m) = -out.residuals;
    rhs.tail(n).setZero();
    const Eigen::VectorXd step = augmented.colPivHouseholderQr().solve(rhs);
    // No trial is evaluated for such a step, but the iteration is already counted, so the loop
    // still ends at the cap.
    if (!step.allFinite()) {
      lambda *= damping.growth;
      damping.growth *= 2.0;
      continue;
    }
    if (takeTrialStep(problem, out.y + step, step, gradient, settings, J, out, damping)) {
      return out;
    }
  }
  // The cap was reached: out holds the last accepted point, with converged still false.
  return out;
}

}  // namespace Tarvik
