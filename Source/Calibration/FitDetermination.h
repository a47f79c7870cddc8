#pragma once

#include <Eigen/Core>

#include <vector>

namespace Tarvik {

// Which unknowns the quotes pin down, from the Jacobian of the vol errors in
// the unknowns (m quotes × n). For unknown j: its column less the most the
// other columns can make of it, over √m, is the RMS change of the vol errors
// that a unit change of j makes once the others have re-fitted, to first
// order. Below threshold the quotes leave j free: one maturity, where κ, θ
// and σ trade off to 1e-10, or a flat surface, where σ runs to 0 and κ and ρ
// no longer matter. On the DAX surface the least such change is 0.014 (κ's).
std::vector<double> uncompensatedChanges(const Eigen::MatrixXd& jacobian);

}  // namespace Tarvik
