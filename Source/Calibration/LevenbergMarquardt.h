#pragma once

#include <Eigen/Core>

#include <functional>

namespace Tarvik {

// A least-squares problem of a few unknowns: residuals and their Jacobian at y.
// evaluate returns false where the model has no value (the step is refused).
class LeastSquaresProblem {
 public:
  virtual ~LeastSquaresProblem() = default;
  virtual bool evaluate(const Eigen::VectorXd& y, Eigen::VectorXd& residuals, Eigen::MatrixXd& jacobian) = 0;
};

struct LeastSquaresSettings {
  int maxIterations = 200;
  double stepTolerance = 1e-10;      // ‖δ‖ ≤ tol·(‖y‖ + tol)
  double gradientTolerance = 1e-14;  // ‖Jᵀr‖∞ ≤ tol·max(½‖r‖², tiny)
  // An accepted step that lowers ½‖r‖² by less, relatively, ends the fit. Near
  // a minimum with residuals left the steps shrink by a constant factor: when
  // one gains 1e-12 the numbers are within about 1e-7 of the minimum (on the
  // DAX surface the ten further iterations that 1e-15, the cost's rounding,
  // took moved κ by 2e-7). A fit whose residuals vanish gains far more at
  // every step and stops by stepTolerance.
  double costTolerance = 1e-12;
};

struct LeastSquaresOutcome {
  Eigen::VectorXd y;
  Eigen::VectorXd residuals;
  double cost = 0.0;  // ½‖r‖²
  int iterations = 0;
  int evaluations = 0;
  bool converged = false;
  bool interrupted = false;  // stop answered true
};

// The damping of a fit and its growth after a refused step.
struct Damping {
  double lambda = -1.0;  // negative until the first iteration sets it
  double growth = 2.0;
};

// One trial point of an iteration, out.y + step, with the gradient Jᵀr at
// out.y: a step within the step tolerance ends the fit (returns true, converged); else the
// trial is evaluated, accepted where it lowers the cost (the damping then
// shrinks by Nielsen's rule, and a gain below the cost tolerance ends the
// fit), and refused otherwise (the damping grows). J is the Jacobian at out.y,
// replaced with the trial's on acceptance.
bool takeTrialStep(LeastSquaresProblem& problem, const Eigen::VectorXd& trial, const Eigen::VectorXd& step,
                   const Eigen::VectorXd& gradient, const LeastSquaresSettings& settings, Eigen::MatrixXd& J,
                   LeastSquaresOutcome& out, Damping& damping);

// Levenberg-Marquardt with Marquardt's scaling (the largest column norms seen,
// as MINPACK keeps them) and Nielsen's update of the damping; each step solves
// min ‖[J; √λ·D]δ + [r; 0]‖ by a pivoted QR, never the normal equations, so an
// ill-conditioned valley keeps its digits. stop is asked before each iteration;
// when it answers true the outcome so far comes back, marked interrupted.
// Throws std::runtime_error when the start has no value.
LeastSquaresOutcome levenbergMarquardt(LeastSquaresProblem& problem, const Eigen::VectorXd& start,
                                       const LeastSquaresSettings& settings, const std::function<bool()>& stop);

}  // namespace Tarvik
