#include "Precise/EarlyExercise.h"

#include <algorithm>
#include <cmath>

#include "products/Product.h"

namespace Tarvik {

EarlyExercise::EarlyExercise(const Product& product, const SpatialSystem& system) {
  const auto n = static_cast<Eigen::Index>(system.nodeCount());
  exercise.resize(n);
  for (std::size_t k = 0; k < system.nx; ++k) {
    const double g = product.payoff(std::exp(system.logSpot[k]));
    for (std::size_t j = 0; j < system.nv; ++j) {
      exercise[static_cast<Eigen::Index>(system.index(j, k))] = g;
    }
  }
  // Row sums of the mass: the transport rows at v = 0 have their unit mass.
  lumpedMass = system.mass * Eigen::VectorXd::Ones(n);
  multiplier = Eigen::VectorXd::Zero(n);
}

void EarlyExercise::addMultiplier(double weight, Eigen::VectorXd& rhs) const {
  rhs.array() += weight * lumpedMass.array() * multiplier.array();
}

void EarlyExercise::project(double h, Eigen::VectorXd& u) {
  for (Eigen::Index i = 0; i < u.size(); ++i) {
    const double trial = u[i];
    u[i] = std::max(trial - h * multiplier[i], exercise[i]);
    multiplier[i] = std::max(0.0, multiplier[i] + (exercise[i] - trial) / h);
  }
}

void EarlyExercise::preview(double h, Eigen::VectorXd& u) const {
  u = (u - h * multiplier).cwiseMax(exercise);
}

void EarlyExercise::restart(Eigen::VectorXd& u) {
  u = u.cwiseMax(exercise);
  multiplier.setZero();
}

}  // namespace Tarvik
