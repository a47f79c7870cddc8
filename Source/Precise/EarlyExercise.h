#pragma once

#include <Eigen/Core>

#include "Precise/SystemAssembly.h"

namespace Tarvik {

class Product;

// Early exercise as a linear complementarity problem, by the operator
// splitting of Ikonen and Toivanen: each step solves the ordinary system with
// the Lagrange multiplier λ of the step before as a load, M_L·λ (M_L the
// lumped mass), then updates value and multiplier node by node,
//   u = max(ũ - h·λ, g),  λ = max(0, λ + (g - ũ)/h),
// so that u ≥ g, λ ≥ 0 and λ·(u - g) = 0, with the one factorisation of the grid.
class EarlyExercise {
 public:
  // g is the payoff sampled at the nodes (the value of exercising there).
  EarlyExercise(const Product& product, const SpatialSystem& system);

  // rhs += weight·M_L·λ; weight is the step's share of the matrix's step
  // (1/2 for a half step, whose system is the full step's halved).
  void addMultiplier(double weight, Eigen::VectorXd& rhs) const;
  // The pointwise update after the solve of a step of length h.
  void project(double h, Eigen::VectorXd& u);
  // The values that update would give, the multiplier left as it is (a pass
  // of the jumps' integral looks ahead with them).
  void preview(double h, Eigen::VectorXd& u) const;
  // After a date that moved the values (a cash dividend): the exercise value
  // wherever it is more, and the multiplier built anew from the next step.
  void restart(Eigen::VectorXd& u);

 private:
  Eigen::VectorXd exercise;
  Eigen::VectorXd lumpedMass;
  Eigen::VectorXd multiplier;
};

}  // namespace Tarvik
