/*
 * Minimises half the sum of squared residuals over unknowns kept within bounds, one damped step
 * per pass of the outer loop. An inner loop settles which bounds are held, then solves for a step
 * in the directions left free. The projected trial point goes to takeTrialStep, which shares the
 * Jacobian, the outcome and the damping with the loop. At the top of a pass the residuals and the
 * Jacobian must both belong to out.y, since the gradient is formed from them.
 */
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
  Damping damping;
  double& lambda = damping.lambda;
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
    // Ends because each repeat adds at least one bound to held: back has only bits that held
    // lacks.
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
      // The extra rows √λ·scale make this least-squares problem minimise |Jf·s + r|² + λ|scale·s|²
      // without forming JfᵀJf, whose condition number is the square of Jf's.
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
      // The point and its Jacobian are unchanged, so the next pass solves again with more damping:
      // from a growth of 2, failures in a row multiply lambda by 2, 4, 8.
      lambda *= damping.growth;
      damping.growth *= 2.0;
      continue;
    }
    trial = projectIntoBounds(trial, bounds);
    if (takeTrialStep(problem, trial, trial - out.y, gradient, settings, J, out, damping)) {
      return out;
    }
  }
  return out;
}

}  // namespace Tarvik
