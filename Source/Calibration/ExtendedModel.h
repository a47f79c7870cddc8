#pragma once

#include "Calibration/CalibrationQuotes.h"
#include "Calibration/LevenbergMarquardt.h"
#include "Calibration/PiecewiseCfGradient.h"
#include "Calibration/SlicedSurface.h"
#include "products/HestonParams.h"

#include <array>
#include <optional>
#include <vector>

namespace Tarvik {

// What a fit beyond the plain Heston model adds: κ, θ, σ, ρ constant between
// break times (those marked piecewise, one value a piece; the others one value
// throughout), and Bates's lognormal jumps of the spot.
struct ModelShape {
  std::vector<double> breaks;                                // increasing, in (0, the last maturity)
  std::array<bool, 4> piecewise{false, false, false, false};  // κ, θ, σ, ρ
  bool jumps = false;
};

// A model of a shape: one piece per break and one after the last (its end
// the last maturity; its values hold beyond it), v0, the jumps (0 for none).
struct ShapedModel {
  std::vector<ModelPiece> pieces;
  double v0 = 0.0;
  double jumpIntensity = 0.0, jumpMean = 0.0, jumpVol = 0.0;
};

// The numbers a fit of the shape varies, in this order: κ's (one a piece where
// piecewise, else one), then θ's, σ's, ρ's, v0, then λ, ν, δ with jumps. The
// fit's unknowns range over all reals: κ, θ, σ, v0 = e^y, ρ = tanh y, and
// λ = y², ν = y, δ = |y|: the model depends on δ², and λ and δ may reach 0
// and come back, where an exponential would let them sink toward 0 without end.
struct ShapeLayout {
  ShapeLayout(const ModelShape& shape, double lastMaturity);

  int count = 0;
  int pieces = 1;
  std::array<int, 4> first{};  // the place of κ's, θ's, σ's, ρ's first value
  int v0 = 0, intensity = -1, mean = -1, vol = -1;
  std::vector<double> ends;    // each piece's end

  // The place of number k (0 to 3: κ, θ, σ, ρ) in piece i.
  int place(int k, std::size_t i) const;
  // Which of the five families κ, θ, σ, ρ, v0 (0 to 4) or λ, ν, δ (5 to 7) place j is.
  int family(int j) const;

  ShapedModel model(const Eigen::VectorXd& y) const;
  Eigen::VectorXd unknowns(const ShapedModel& model) const;
  // ∂(model number)/∂y at y, place by place.
  Eigen::VectorXd slope(const Eigen::VectorXd& y) const;
  // The model numbers in the order of the places.
  Eigen::VectorXd numbers(const ShapedModel& model) const;
  // A shaped model whose every piece has the Heston numbers (κ, θ, σ, ρ, v0) and the given jumps.
  ShapedModel uniform(const std::array<double, 5>& heston, double intensity, double mean, double vol) const;

  bool piecewise[4] = {false, false, false, false};
  bool jumps = false;
};

// The vol residuals of a shaped model against the quotes, with the Jacobian
// in the fit's unknowns, as VolSurfaceFit's for the Heston model.
class ShapedSurfaceFit final : public LeastSquaresProblem {
 public:
  ShapedSurfaceFit(double spot, const std::vector<MarketQuote>& quotes, const ShapeLayout& layout,
                   double tolerance = 1e-12);

  bool evaluate(const Eigen::VectorXd& y, Eigen::VectorXd& residuals, Eigen::MatrixXd& jacobian) override;
  // In the model numbers themselves (the places' order).
  bool evaluateModel(const ShapedModel& model, Eigen::VectorXd& residuals, Eigen::MatrixXd& jacobian);

  long long evaluations() const { return small_ ? small_->evaluations() : large_->evaluations(); }
  const std::vector<std::size_t>& uninverted() const { return small_ ? small_->uninverted() : large_->uninverted(); }

 private:
  template <int N>
  bool evaluateOn(SlicedSurface<SliceQuadrature<N>, N>& surface, const ShapedModel& model,
                  Eigen::VectorXd& residuals, Eigen::MatrixXd& jacobian);

  // A few numbers (Bates's eight, κ piecewise at a break or two) keep the
  // quadrature's nodes small: their slopes take a third of the memory.
  static constexpr int fewNumbers = 8;
  ShapeLayout layout_;
  std::optional<SlicedSurface<SliceQuadrature<fewNumbers>, fewNumbers>> small_;
  std::optional<SlicedSurface<SliceQuadrature<maxCfNumbers>, maxCfNumbers>> large_;
};

}  // namespace Tarvik
