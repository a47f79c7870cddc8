/*
 * Turns limits on κ, θ, σ, v0 and the ratio 2κθ/σ² into linear inequalities in the unknowns, so
 * that checking, projecting and holding them become linear algebra. A set of bounds travels as a
 * bit mask, bit k standing for the bound linearBound gives for k. HeldBounds takes such a mask as
 * equalities and maps between the numbers left free and all five unknowns, while boundsToRelease
 * tells from the gradient which held bounds to let go. Both the list of held numbers and the
 * mapping ask fellerNumber which number the ratio fixes, so the two agree.
 */
#include "Calibration/ModelBounds.h"

#include "VecMat/NumberText.h"

#include <Eigen/LU>
#include <Eigen/QR>

#include <bit>
#include <cmath>
#include <vector>

namespace Tarvik {

namespace {

constexpr int boundCount = modelBoundCount;
constexpr unsigned kappaBounds = kappaBound | kappaFloorBound;
constexpr unsigned fellerBounds = fellerBound | fellerFloorBound;
constexpr unsigned v0Bounds = v0Bound | v0FloorBound;

// Bound k as n·y ≤ c in the unknowns (ln κ, ln θ, ln σ, atanh ρ, ln v0).
struct LinearBound {
  double normal[5];
  double limit;
};

LinearBound linearBound(int k, const ModelBounds& b) {
  switch (k) {
    case 0: return {{1, 0, 0, 0, 0}, std::log(b.kappaCap)};
    case 1: return {{0, 0, 1, 0, 0}, std::log(b.sigmaCap)};
    case 2: return {{1, 1, -2, 0, 0}, std::log(0.5 * b.fellerCap)};  // ln(2κθ/σ²) ≤ ln cap
    // A floor is written as a cap on the negated logarithms: κ ≥ floor becomes -ln κ ≤ -ln floor.
    case 3: return {{-1, -1, 2, 0, 0}, -std::log(0.5 * b.fellerFloor)};
    case 4: return {{-1, 0, 0, 0, 0}, -std::log(b.kappaFloor)};
    case 5: return {{0, 1, 0, 0, 0}, std::log(b.thetaCap)};
    case 6: return {{0, 0, 0, 0, 1}, std::log(b.v0Cap)};
    default: return {{0, 0, 0, 0, -1}, -std::log(b.v0Floor)};
  }
}

// A bound met to rounding: a logarithm's 1e-9 is neither an excess nor a gap.
double roundingOf(const LinearBound& bound) { return 1e-9 * (1.0 + std::fabs(bound.limit)); }

// Positive outside the bound, negative inside. It is a difference of logarithms, not a distance,
// since the ratio bounds' normals have length √6.
double excess(const LinearBound& bound, const Eigen::VectorXd& y) {
  double a = -bound.limit;
  for (int i = 0; i < 5; ++i) a += bound.normal[i] * y[i];
  return a;
}

// The number a bound on 2κθ/σ² fixes beside the others held: σ, θ, κ, or -1.
int fellerNumber(unsigned held) {
  if (!(held & sigmaBound)) return 2;
  if (!(held & thetaBound)) return 1;
  if (!(held & kappaBounds)) return 0;
  return -1;
}

}  // namespace

std::string boundText(int k, const ModelBounds& b) {
  switch (k) {
    case 0: return "kappa <= " + numberText(b.kappaCap);
    case 1: return "sigma <= " + numberText(b.sigmaCap);
    case 2: return "2 kappa theta / sigma^2 <= " + numberText(b.fellerCap);
    case 3: return "2 kappa theta / sigma^2 >= " + numberText(b.fellerFloor);
    case 4: return "kappa >= " + numberText(b.kappaFloor);
    case 5: return "theta <= " + numberText(b.thetaCap);
    case 6: return "v0 <= " + numberText(b.v0Cap);
    default: return "v0 >= " + numberText(b.v0Floor);
  }
}

unsigned exceededBounds(const Eigen::VectorXd& y, const ModelBounds& bounds) {
  unsigned out = 0;
  for (int k = 0; k < boundCount; ++k) {
    const LinearBound b = linearBound(k, bounds);
    if (excess(b, y) > roundingOf(b)) out |= 1u << k;
  }
  return out;
}

unsigned activeBounds(const Eigen::VectorXd& y, const ModelBounds& bounds) {
  unsigned out = 0;
  for (int k = 0; k < boundCount; ++k) {
    const LinearBound b = linearBound(k, bounds);
    if (std::fabs(excess(b, y)) <= roundingOf(b)) out |= 1u << k;
  }
  return out;
}

Eigen::VectorXd projectIntoBounds(const Eigen::VectorXd& y, const ModelBounds& bounds) {
  if (exceededBounds(y, bounds) == 0) return y;
  LinearBound all[boundCount];
  for (int k = 0; k < boundCount; ++k) all[k] = linearBound(k, bounds);
  // The projection holds some bounds as equalities: x = y - Nᵀμ with
  // N x = c on them, μ ≥ 0, and x within the others. Five unknowns: at most
  // five held, and never both bounds of one quantity.
  Eigen::VectorXd best;
  double bestDistance = HUGE_VAL;
  // The empty set is left out: it would give y itself, which is already known to exceed a bound.
  for (unsigned set = 1; set < (1u << boundCount); ++set) {
    if (std::popcount(set) > 5 || (set & kappaBounds) == kappaBounds || (set & fellerBounds) == fellerBounds ||
        (set & v0Bounds) == v0Bounds) {
      continue;
    }
    std::vector<int> held;
    for (int k = 0; k < boundCount; ++k) {
      if (set & (1u << k)) held.push_back(k);
    }
    const Eigen::Index h = static_cast<Eigen::Index>(held.size());
    Eigen::MatrixXd n(h, 5);
    Eigen::VectorXd gap(h);
    for (Eigen::Index i = 0; i < h; ++i) {
      const LinearBound& b = all[held[static_cast<std::size_t>(i)]];
      for (int j = 0; j < 5; ++j) n(i, j) = b.normal[j];
      gap[i] = excess(b, y);
    }
    const Eigen::FullPivLU<Eigen::MatrixXd> gram(n * n.transpose());
    // Held normals can depend on each other, as the ratio's does on those of κ, θ and σ; their
    // multipliers are then not unique.
    if (!gram.isInvertible()) continue;
    // Solves N·Nᵀ·μ = N·y - c. With the ratio's cap alone held and exceeded by 0.6, N·Nᵀ = 6 and μ
    // = 0.1: ln κ and ln θ fall by 0.1, ln σ rises by 0.2, and the excess is gone.
    const Eigen::VectorXd mu = gram.solve(gap);
    // A negative multiplier means y was moved outward to reach a bound, so the nearest allowed
    // point does not rest on this set.
    if (mu.minCoeff() < 0.0) continue;
    const Eigen::VectorXd x = y - n.transpose() * mu;
    if (exceededBounds(x, bounds) != 0) continue;
    const double distance = (x - y).squaredNorm();
    if (distance < bestDistance) {
      bestDistance = distance;
      best = x;
    }
  }
  // If no set gives a point within the bounds, y comes back unchanged, still outside them.
  return best.size() == 5 ? best : y;
}

HeldBounds::HeldBounds(const ModelBounds& bounds, unsigned held) : bounds_(bounds), held_(held) {
  const std::array<bool, 5> fixed = heldNumbers();
  for (int i = 0; i < 5; ++i) {
    if (!fixed[static_cast<std::size_t>(i)]) free_.push_back(i);
  }
  // y is affine in z: its slope column by column.
  const Eigen::Index n = static_cast<Eigen::Index>(free_.size());
  // unknowns reads free_, so the list must be complete before this call. With only a ratio bound
  // held, σ is the fixed number, and ln κ's column has 1 in κ's row and 0.5 in σ's.
  const Eigen::VectorXd origin = unknowns(Eigen::VectorXd::Zero(n));
  slope_.resize(5, n);
  for (Eigen::Index j = 0; j < n; ++j) slope_.col(j) = unknowns(Eigen::VectorXd::Unit(n, j)) - origin;
}

std::array<bool, 5> HeldBounds::heldNumbers() const {
  std::array<bool, 5> fixed{};
  if (held_ & kappaBounds) fixed[0] = true;
  if (held_ & thetaBound) fixed[1] = true;
  if (held_ & sigmaBound) fixed[2] = true;
  if (held_ & v0Bounds) fixed[4] = true;
  const int ratio = fellerNumber(held_ & ~fellerBounds);
  // With κ, θ and σ all held, the ratio has no number left to fix and adds none here.
  if ((held_ & fellerBounds) && ratio >= 0) fixed[static_cast<std::size_t>(ratio)] = true;
  return fixed;
}

Eigen::VectorXd HeldBounds::unknowns(const Eigen::VectorXd& z) const {
  Eigen::VectorXd y = Eigen::VectorXd::Zero(5);
  for (std::size_t i = 0; i < free_.size(); ++i) y[free_[i]] = z[static_cast<Eigen::Index>(i)];
  if (held_ & kappaBounds) y[0] = std::log((held_ & kappaBound) ? bounds_.kappaCap : bounds_.kappaFloor);
  if (held_ & thetaBound) y[1] = std::log(bounds_.thetaCap);
  if (held_ & sigmaBound) y[2] = std::log(bounds_.sigmaCap);
  if (held_ & v0Bounds) y[4] = std::log((held_ & v0Bound) ? bounds_.v0Cap : bounds_.v0Floor);
  // The other held values must already be in y, as the ratio is solved from them. With κ = 2, θ =
  // 0.04 and the ratio held at 1, c = ln 0.5 and σ comes out as √(0.08/0.5) = 0.4.
  if (held_ & fellerBounds) {
    // ln κ + ln θ - 2 ln σ = c, solved for the number the ratio fixes.
    const double c = std::log(0.5 * ((held_ & fellerBound) ? bounds_.fellerCap : bounds_.fellerFloor));
    switch (fellerNumber(held_ & ~fellerBounds)) {
      case 2: y[2] = 0.5 * (y[0] + y[1] - c); break;
      case 1: y[1] = c - y[0] + 2.0 * y[2]; break;
      case 0: y[0] = c - y[1] + 2.0 * y[2]; break;
      default: break;
    }
  }
  return y;
}

// Undoes unknowns where y lies on the held bounds; elsewhere the held entries of y are simply
// dropped.
Eigen::VectorXd HeldBounds::freeOf(const Eigen::VectorXd& y) const {
  Eigen::VectorXd z(static_cast<Eigen::Index>(free_.size()));
  for (std::size_t i = 0; i < free_.size(); ++i) z[static_cast<Eigen::Index>(i)] = y[free_[i]];
  return z;
}

unsigned boundsToRelease(const Eigen::VectorXd& gradient, const ModelBounds& bounds, unsigned held) {
  std::vector<int> active;
  for (int k = 0; k < boundCount; ++k) {
    if (held & (1u << k)) active.push_back(k);
  }
  if (active.empty()) return 0;
  // Stationarity ∇f + Σ μ_k n_k = 0 on the held bounds, solved for μ.
  Eigen::MatrixXd normals(5, static_cast<Eigen::Index>(active.size()));
  for (std::size_t j = 0; j < active.size(); ++j) {
    const LinearBound b = linearBound(active[j], bounds);
    for (int i = 0; i < 5; ++i) normals(i, static_cast<Eigen::Index>(j)) = b.normal[i];
  }
  // Five equations for the active bounds' multipliers, solved by least squares. With κ's cap alone
  // held and a gradient of 0.2 in ln κ only, μ = -0.2: the cost falls as κ moves below its cap, so
  // that bound is released.
  const Eigen::VectorXd mu = normals.colPivHouseholderQr().solve(-gradient);
  unsigned out = 0;
  for (std::size_t j = 0; j < active.size(); ++j) {
    if (mu[static_cast<Eigen::Index>(j)] < 0.0) out |= 1u << active[j];
  }
  return out;
}

}  // namespace Tarvik
