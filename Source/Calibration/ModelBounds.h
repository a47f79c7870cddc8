#pragma once

#include <Eigen/Core>

#include <array>
#include <string>
#include <vector>

namespace Tarvik {

// The bounds a fit holds its model to, so that the model it returns prices on
// the scheme as well as by the formula: the regime the scheme is checked on
// (κ up to 20, σ up to 4, 2κθ/σ² from 0.05), a Feller ratio that leaves the
// variance a diffusion the scheme's grids resolve, and variances no higher
// than a quote's vol may be (maxQuoteVol²) nor below 1 % vol. Quotes that do
// not pin the model down (one maturity, a flat surface) let the numbers run
// off: κ to 1e13 on a flat surface of 500 %, where the scheme's numbers
// overflow, 2κθ/σ² to 1e17 (σ to 0), where no grid within the work limit
// resolves the variance, v0 or θ to 1e-13 beside κ and σ at large values
// (the scheme's grid cannot place such a v0), θ to 100 and more, or κ and σ
// to 0 together on a flat surface, which the fit approaches without end. A fit
// inside them is not touched. Each bound is linear in the fit's unknowns.
struct ModelBounds {
  double kappaCap = 20.0;
  double sigmaCap = 4.0;
  double fellerCap = 100.0;   // 2κθ/σ² ≤
  double fellerFloor = 0.05;  // 2κθ/σ² ≥
  double kappaFloor = 0.01;   // κ ≥: a variance shock halves in 69 years
  double thetaCap = 25.0;     // θ ≤ 500 %²
  double v0Cap = 25.0;
  double v0Floor = 1e-4;      // v0 ≥ 1 %²
};

// The bounds, one bit each, in the order of X_BrantelCalibrate's row 12 (digits 1 to 8).
enum ModelBound : unsigned {
  kappaBound = 1u,
  sigmaBound = 2u,
  fellerBound = 4u,
  fellerFloorBound = 8u,
  kappaFloorBound = 16u,
  thetaBound = 32u,
  v0Bound = 64u,
  v0FloorBound = 128u
};
inline constexpr int modelBoundCount = 8;

// Bound k (0 to 7, bit 1 << k) in words: "kappa <= 20", "2 kappa theta / sigma^2 >= 0.05".
std::string boundText(int k, const ModelBounds& bounds);

// The bounds that the unknowns y (ln κ, ln θ, ln σ, atanh ρ, ln v0) exceed,
// by more than rounding, and those y lies on (to rounding).
unsigned exceededBounds(const Eigen::VectorXd& y, const ModelBounds& bounds);
unsigned activeBounds(const Eigen::VectorXd& y, const ModelBounds& bounds);

// The point within every bound nearest y (Euclidean in y): every bound is
// linear in y, so it is the one set of bounds held as equalities whose
// multipliers are all positive, found among the few sets that can be.
Eigen::VectorXd projectIntoBounds(const Eigen::VectorXd& y, const ModelBounds& bounds);

// The bounds held at y that the fit would rather leave: those whose Lagrange
// multiplier, from the cost's gradient g = Jᵀr in y, is negative (the cost
// falls inward).
unsigned boundsToRelease(const Eigen::VectorXd& gradient, const ModelBounds& bounds, unsigned held);

// The unknowns with some bounds held as equalities. Each bound held fixes one
// number: a bound on κ, σ, θ or v0 that number; a bound on 2κθ/σ² the first
// of σ, θ, κ that no bound of its own holds (none where all three are held
// and the ratio's bound holds by itself). The others are the free unknowns z,
// and y is affine in them.
class HeldBounds {
 public:
  HeldBounds(const ModelBounds& bounds, unsigned held);

  // The unknowns y of z, and the z whose free numbers are those of y.
  Eigen::VectorXd unknowns(const Eigen::VectorXd& z) const;
  Eigen::VectorXd freeOf(const Eigen::VectorXd& y) const;
  // ∂y/∂z (5 × free), and the numbers (0 to 4) that z stands for.
  const Eigen::MatrixXd& slope() const { return slope_; }
  const std::vector<int>& freeNumbers() const { return free_; }
  // The numbers the held bounds fix.
  std::array<bool, 5> heldNumbers() const;

 private:
  ModelBounds bounds_;
  unsigned held_;
  std::vector<int> free_;
  Eigen::MatrixXd slope_;
};

}  // namespace Tarvik
