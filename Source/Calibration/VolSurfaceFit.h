#pragma once

#include "Calibration/CalibrationQuotes.h"
#include "Calibration/LevenbergMarquardt.h"
#include "Calibration/SlicedSurface.h"
#include "Calibration/SurfaceSlice.h"

#include <vector>

namespace Tarvik {

// The model numbers from the unknowns of the fit, which range over all reals:
// κ, θ, σ, v0 = e^y, ρ = tanh y, so every step stays in the model's domain.
HestonNumbers modelFromUnknowns(const Eigen::VectorXd& y);
Eigen::VectorXd unknownsFromModel(const HestonNumbers& model);

// The residuals of a Heston model against implied-volatility quotes: at each
// quote the model's Black implied volatility of the out-of-the-money option (a
// call where the strike is at or above the forward, a put below) less the
// market's. Quotes of one maturity, rate and dividend share a SurfaceSlice.
// The Jacobian is the price's divided by the Black vega at the model's vol.
// Where the model's price has no implied volatility (0 in double precision
// far in a wing) the residual is the price error over the market's vega.
class VolSurfaceFit final : public LeastSquaresProblem {
 public:
  // The quotes must have passed checkQuotes; tolerance is the quadrature's,
  // relative to each out-of-the-money price (SurfaceSlice.h).
  VolSurfaceFit(double spot, const std::vector<MarketQuote>& quotes, double tolerance = 1e-12);

  bool evaluate(const Eigen::VectorXd& y, Eigen::VectorXd& residuals, Eigen::MatrixXd& jacobian) override;
  // The residuals and their Jacobian in the model numbers themselves.
  bool evaluateModel(const HestonNumbers& model, Eigen::VectorXd& residuals, Eigen::MatrixXd& jacobian);

  // Characteristic-function evaluations so far, over all slices.
  long long evaluations() const { return surface_.evaluations(); }
  // The quotes (places in their order) whose model price had no implied
  // volatility at the last evaluation: their residuals are price errors.
  const std::vector<std::size_t>& uninverted() const { return surface_.uninverted(); }

 private:
  SlicedSurface<SurfaceSlice, 5> surface_;
};

}  // namespace Tarvik
