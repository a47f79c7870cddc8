#pragma once

#include "Calibration/LevenbergMarquardt.h"
#include "Calibration/ModelBounds.h"

namespace Tarvik {

// Levenberg-Marquardt as levenbergMarquardt, its unknowns kept within the
// bounds. Each iteration holds the bounds that the point lies on and the fit
// pushes against (positive multipliers, boundsToRelease), takes the damped
// step in the unknowns those leave free (HeldBounds), and projects the trial
// point into the bounds, so a step that meets another bound stops on it. It
// ends as levenbergMarquardt does, with the gradient taken along the free
// unknowns. The start is projected into the bounds first. Throws
// std::runtime_error when the start has no value.
LeastSquaresOutcome boundedLevenbergMarquardt(LeastSquaresProblem& problem, const Eigen::VectorXd& start,
                                              const ModelBounds& bounds, const LeastSquaresSettings& settings,
                                              const std::function<bool()>& stop);

}  // namespace Tarvik
