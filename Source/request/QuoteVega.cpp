#include "request/QuoteVega.h"

#include <Eigen/Dense>

#include <cmath>
#include <string>

#include "Calibration/ModelBounds.h"
#include "Calibration/VolSurfaceFit.h"
#include "VecMat/ErrorText.h"

namespace Tarvik {

std::vector<double> quoteSensitivities(double spot, const std::vector<MarketQuote>& quotes,
                                       const CalibrationResult& fit, const std::array<double, 5>& priceByModel,
                                       FitCurvature curvature) {
  if (fit.heldBounds != 0) {
    std::string held;
    for (unsigned k = 0; k < 8; ++k) {
      if ((fit.heldBounds & (1u << k)) != 0) {
        held += (held.empty() ? "" : ", ") + boundText(static_cast<int>(k), ModelBounds{});
      }
    }
    raiseError("the fit is held at a bound (" + held +
               "): there the quotes move the model along the bound, not by the normal equations; the quotes' "
               "sensitivities are not computed at a bound: give quotes the model fits inside its bounds");
  }
  VolSurfaceFit surface(spot, quotes);
  Eigen::VectorXd residuals;
  Eigen::MatrixXd jacobian;
  if (!surface.evaluateModel(fit.model, residuals, jacobian)) {
    raiseError("the fitted model has no implied volatility at some quote: the quotes' sensitivities need one at "
               "every quote; leave out the quotes far in the wings");
  }
  Eigen::MatrixXd curvatureMatrix = jacobian.transpose() * jacobian;
  if (curvature == FitCurvature::full) {
    Eigen::MatrixXd second = Eigen::MatrixXd::Zero(5, 5);
    for (int k = 0; k < 5; ++k) {
      const double h = k == 3 ? 1e-4 : 1e-4 * fit.model[k];
      HestonNumbers up = fit.model;
      HestonNumbers down = fit.model;
      up[k] += h;
      down[k] -= h;
      Eigen::VectorXd r;
      Eigen::MatrixXd jUp, jDown;
      if (!surface.evaluateModel(up, r, jUp) || !surface.evaluateModel(down, r, jDown)) {
        raiseError("the fitted model has no implied volatility at some quote beside the optimum: the quotes' "
                   "sensitivities need one at every quote; leave out the quotes far in the wings");
      }
      // Row k: Σ_i r_i ∂J_il/∂p_k.
      second.row(k) = residuals.transpose() * ((jUp - jDown) / (2.0 * h));
    }
    curvatureMatrix += 0.5 * (second + second.transpose());
  }
  const Eigen::Map<const Eigen::VectorXd> gradient(priceByModel.data(), 5);
  const Eigen::FullPivLU<Eigen::MatrixXd> lu(curvatureMatrix);
  if (!lu.isInvertible()) {
    raiseError("the fit's normal equations are singular: the quotes leave a model number free, and a quote's "
               "move has no one answer; add quotes that fix it (more maturities or strikes)");
  }
  const Eigen::VectorXd weights = lu.solve(gradient);
  const Eigen::VectorXd byQuote = jacobian * weights;
  return std::vector<double>(byQuote.data(), byQuote.data() + byQuote.size());
}

}  // namespace Tarvik
