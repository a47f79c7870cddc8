#include "Calibration/BoundedFit.h"

#include "VecMat/ErrorText.h"

#include <Eigen/QR>

#include <algorithm>
#include <cmath>

namespace Tarvik {

LeastSquaresOutcome boundedLevenbergMarquardt(LeastSquaresProblem& problem, const Eigen::VectorXd& start,
                                              const ModelBounds& bounds, const LeastSquaresSettings& settings,
                                              const std::function<bool()>& stop) {
  LeastSquaresOutcome out;
  out.y = projectIntoBounds(start, bounds);
  Eigen::MatrixXd J;
  ++out.evaluations;
  if (!problem.evaluate(out.y, out.residuals, J)) raiseError("the model has no value at the start");
  out.cost = 0.5 * out.residuals.squaredNorm();
  double lambda = -1.0;
  double growth = 2.0;
  Eigen::VectorXd trialResiduals;
  Eigen::MatrixXd trialJ;
  while (out.iterations < settings.maxIterations) {
    if (stop && stop()) {
      out.interrupted = true;
      return out;
    }
    ++out.iterations;
    const Eigen::VectorXd gradient = J.transpose() * out.residuals;
    // The bounds it lies on stay held unless the cost falls inward of one and
    // the step, taken without it, goes inward too (else a multiplier near 0
    // would let go of a bound and take it again, step by step).
    const unsigned on = activeBounds(out.y, bounds);
    unsigned held = on & ~boundsToRelease(gradient, bounds, on);
    Eigen::VectorXd trial;
    Eigen::MatrixXd S;
    bool stationary = false;
    for (;;) {
      const HeldBounds face(bounds, held);
      S = face.slope();
      const Eigen::Index n = S.cols();
      if (n == 0 || (S.transpose() * gradient).lpNorm<Eigen::Infinity>() <=
                        settings.gradientTolerance * std::max(out.cost, 1e-300)) {
        stationary = true;
        break;
      }
      const Eigen::MatrixXd Jf = J * S;
      Eigen::VectorXd scale(n);
      for (Eigen::Index k = 0; k < n; ++k) scale[k] = std::max(Jf.col(k).norm(), 1e-300);
      // The first damping as levenbergMarquardt's: the mean squared column norm.
      if (lambda < 0.0) lambda = scale.squaredNorm() / static_cast<double>(n);
      const Eigen::Index m = out.residuals.size();
      Eigen::MatrixXd augmented = Eigen::MatrixXd::Zero(m + n, n);
      augmented.topRows(m) = Jf;
      augmented.bottomRows(n).diagonal() = std::sqrt(lambda) * scale;
      Eigen::VectorXd rhs = Eigen::VectorXd::Zero(m + n);
      rhs.head(m) = -out.residuals;
      const Eigen::VectorXd freeStep = augmented.colPivHouseholderQr().solve(rhs);
      trial = out.y + S * freeStep;
      const unsigned back = exceededBounds(trial, bounds) & on & ~held;
      if (back == 0) break;
      held |= back;
    }
    if (stationary) {
      out.converged = true;
      return out;
    }
    if (!trial.allFinite()) {
      lambda *= growth;
      growth *= 2.0;
      continue;
    }
    trial = projectIntoBounds(trial, bounds);
    const Eigen::VectorXd step = trial - out.y;
    if (step.norm() <= settings.stepTolerance * (out.y.norm() + settings.stepTolerance)) {
      out.converged = true;
      return out;
    }
    ++out.evaluations;
    const bool valued = problem.evaluate(trial, trialResiduals, trialJ) && trialResiduals.allFinite() &&
                        trialJ.allFinite();
    const double trialCost = valued ? 0.5 * trialResiduals.squaredNorm() : HUGE_VAL;
    const double predicted = -(gradient.dot(step) + 0.5 * (J * step).squaredNorm());
    const double ratio = predicted > 0.0 ? (out.cost - trialCost) / predicted : -1.0;
    if (valued && ratio > 0.0) {
      const double reduction = out.cost - trialCost;
      const double before = out.cost;
      out.y = trial;
      out.residuals = trialResiduals;
      J = trialJ;
      out.cost = trialCost;
      lambda *= std::max(1.0 / 3.0, 1.0 - std::pow(2.0 * ratio - 1.0, 3));
      growth = 2.0;
      if (reduction <= settings.costTolerance * before) {
        out.converged = true;
        return out;
      }
    } else {
      lambda *= growth;
      growth *= 2.0;
    }
  }
  return out;
}

}  // namespace Tarvik
