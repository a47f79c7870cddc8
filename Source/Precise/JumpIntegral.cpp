#include "Precise/JumpIntegral.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "products/HestonParams.h"

namespace Tarvik {

namespace {

double lowerTail(double a) { return 0.5 * std::erfc(-a / std::numbers::sqrt2); }  // Φ(a)
double upperTail(double a) { return 0.5 * std::erfc(a / std::numbers::sqrt2); }   // 1 - Φ(a)
double density(double a) { return std::exp(-0.5 * a * a) / std::sqrt(2.0 * std::numbers::pi); }

// Φ(b) - Φ(a) for a ≤ b from the tail that keeps its digits.
double between(double a, double b) { return a >= 0.0 ? upperTail(a) - upperTail(b) : lowerTail(b) - lowerTail(a); }

}  // namespace

HestonParams withJumpTerms(const HestonParams& params) {
  HestonParams p = params;
  const double lambda = params.jumpIntensity;
  if (lambda > 0.0) {
    const double meanJump = std::exp(params.jumpMean + 0.5 * params.jumpVol * params.jumpVol);
    // Drift r - q - λ(m - 1) and the rate r + λ: the dividend takes λ·m.
    p.rate += lambda;
    p.dividend += lambda * meanJump;
  }
  return p;
}

JumpIntegral::JumpIntegral(const SpatialSystem& system_, const HestonParams& params, bool lowerHeld, bool upperHeld)
    : system(&system_), lambda(params.jumpIntensity) {
  const std::vector<double>& x = system_.logSpot;
  const std::size_t nx = x.size();
  const std::size_t last = nx - 1;
  const double nu = params.jumpMean;
  const double delta = params.jumpVol;
  weightsT = Eigen::MatrixXd::Zero(static_cast<Eigen::Index>(nx), static_cast<Eigen::Index>(nx));
  std::vector<double> z(nx);
  for (std::size_t k = 0; k < nx; ++k) {
    const double mu = x[k] + nu;
    for (std::size_t m = 0; m < nx; ++m) {
      z[m] = (x[m] - mu) / delta;
    }
    const auto w = [&](std::size_t m) -> double& {
      return weightsT(static_cast<Eigen::Index>(m), static_cast<Eigen::Index>(k));
    };
    // Each segment's linear piece against the density: its probability and
    // its first moment about the segment's left node.
    for (std::size_t m = 0; m < last; ++m) {
      const double a = z[m];
      const double b = z[m + 1];
      if (b < -40.0 || a > 40.0) {
        continue;
      }
      const double p0 = between(a, b);
      const double moment = delta * (density(a) - density(b)) + (mu - x[m]) * p0;
      const double share = moment / (x[m + 1] - x[m]);
      w(m) += p0 - share;
      w(m + 1) += share;
    }
    // Beyond the edges: held at the edge's value, or continued as a + b·S
    // through the edge's two nodes (e^(μ+δ²/2)·tail(z - δ) is the spot's
    // expectation over the tail), scaled by the edge's spot.
    const double shift = 0.5 * delta * delta;
    const double above = upperTail(z[last]);
    w(last) += above;
    if (!upperHeld) {
      const double spotPart = std::exp(mu + shift - x[last]) * upperTail(z[last] - delta) - above;
      const double slope = spotPart / (1.0 - std::exp(x[last - 1] - x[last]));
      w(last) += slope;
      w(last - 1) -= slope;
    }
    const double below = lowerTail(z[0]);
    w(0) += below;
    if (!lowerHeld) {
      const double spotPart = std::exp(mu + shift - x[0]) * lowerTail(z[0] - delta) - below;
      const double slope = spotPart / (std::exp(x[1] - x[0]) - 1.0);
      w(0) -= slope;
      w(1) += slope;
    }
  }
  integral.resize(static_cast<Eigen::Index>(system_.nodeCount()));
  constexpr Eigen::Index blockSize = 16;
  constexpr double negligible = 1e-18;
  const auto n = static_cast<Eigen::Index>(nx);
  for (Eigen::Index first = 0; first < n; first += blockSize) {
    const Eigen::Index count = std::min(blockSize, n - first);
    Eigen::Index from = n;
    Eigen::Index to = -1;
    for (Eigen::Index k = first; k < first + count; ++k) {
      for (Eigen::Index m = 0; m < n; ++m) {
        if (std::fabs(weightsT(m, k)) > negligible) {
          from = std::min(from, m);
          to = std::max(to, m);
        }
      }
    }
    if (to >= from) {
      blocks.push_back(Block{first, count, from, to - from + 1});
    }
  }
}

const Eigen::VectorXd& JumpIntegral::integrate(const Eigen::VectorXd& values) const {
  const auto nv = static_cast<Eigen::Index>(system->nv);
  const auto nx = static_cast<Eigen::Index>(system->nx);
  const Eigen::Map<const Eigen::MatrixXd> lines(values.data(), nv, nx);
  Eigen::Map<Eigen::MatrixXd> integrals(integral.data(), nv, nx);
  integrals.setZero();
  for (const Block& b : blocks) {
    integrals.middleCols(b.first, b.count).noalias() =
        lines.middleCols(b.from, b.nodes) * weightsT.block(b.from, b.first, b.nodes, b.count);
  }
  return integral;
}

void JumpIntegral::addLoad(const Eigen::VectorXd& values, double weight, Eigen::VectorXd& load) const {
  load.noalias() += (weight * lambda) * (system->mass * integrate(values));
}

void JumpIntegral::setLoad(const Eigen::VectorXd& values, Eigen::VectorXd& load) const {
  load.noalias() = lambda * (system->mass * integrate(values));
}

}  // namespace Tarvik
