#pragma once

#include <Eigen/Core>
#include <vector>

#include "Precise/SystemAssembly.h"

namespace Tarvik {

struct HestonParams;

// The lognormal jumps' integral on one grid: (Ju)(x, v) = ∫ u(x + y, v) φ(y) dy
// with φ the normal density of the log-jump (mean ν, volatility δ). u between
// the log-spot nodes is the finite elements' own piecewise-linear function, so
// each node's integral is exact for it (normal probabilities over each
// segment): the quadrature keeps the grid's second order whatever δ is. Beyond
// an edge u is continued as a + b·S through the edge's two nodes (the far
// field of a call or put is linear in the spot), or held at the edge's value
// beyond a barrier (the rebate or 0). The log-spot nodes are the same on every
// variance line, so one weight matrix serves them all.
class JumpIntegral {
 public:
  // lowerHeld, upperHeld: the side holds its edge's value beyond it.
  JumpIntegral(const SpatialSystem& system, const HestonParams& params, bool lowerHeld, bool upperHeld);

  // load += weight · λ · M · J(values), M the system's mass (its v = 0
  // transport rows have a unit mass, so they take J(values) itself).
  void addLoad(const Eigen::VectorXd& values, double weight, Eigen::VectorXd& load) const;
  // load = λ · M · J(values).
  void setLoad(const Eigen::VectorXd& values, Eigen::VectorXd& load) const;

  double intensity() const { return lambda; }

 private:
  const SpatialSystem* system;
  double lambda = 0.0;
  Eigen::MatrixXd weightsT;  // (m, k): the weight of node m's value in node k's integral
  // Nodes a block of integrals reaches: the weights beyond are below 1e-18,
  // so a narrow jump's integral costs its reach, not the whole line.
  struct Block {
    Eigen::Index first;  // the block's first integral
    Eigen::Index count;
    Eigen::Index from;   // the nodes it reaches
    Eigen::Index nodes;
  };
  std::vector<Block> blocks;
  mutable Eigen::VectorXd integral;
  const Eigen::VectorXd& integrate(const Eigen::VectorXd& values) const;
};

// The model the scheme's matrices take under jumps: the jumps' drift
// compensation λ(e^(ν+δ²/2) - 1) and their rate of leaving, λ·u, join the
// dividend and the rate (the rate's discounting of the payoff is the caller's
// own: only the matrices see this record).
HestonParams withJumpTerms(const HestonParams& params);

}  // namespace Tarvik
