/*
 * Supplies the volatility residuals and Jacobian of a Heston surface to a least-squares fit. The
 * fit's unknowns are mapped to model numbers, each slice is priced, the prices become residuals,
 * and the chain rule carries the Jacobian back to the unknowns. A false return means the point
 * gave no usable values.
 */
#include "Calibration/VolSurfaceFit.h"

#include "Analytic/ImpliedVolatility.h"
#include "Analytic/NormalisedBlack.h"

#include <cmath>
#include <exception>

namespace Tarvik {

HestonNumbers modelFromUnknowns(const Eigen::VectorXd& y) {
  return {std::exp(y[0]), std::exp(y[1]), std::exp(y[2]), std::tanh(y[3]), std::exp(y[4])};
}

Eigen::VectorXd unknownsFromModel(const HestonNumbers& m) {
  Eigen::VectorXd y(5);
  y << std::log(m[0]), std::log(m[1]), std::log(m[2]), std::atanh(m[3]), std::log(m[4]);
  return y;
}

QuoteResidual quoteResidual(double x, double sqrtT, double vol, double beta) {
  QuoteResidual r;
  double s = 0.0;
  bool inverted = false;
  if (beta > 0.0 && beta < std::exp(0.5 * x) && std::isfinite(beta)) {
    try {
      s = normalisedImpliedVol(x, beta);
      inverted = s > 0.0;
    } catch (const std::exception&) {
      inverted = false;
    }
  }
  if (inverted) {
    r.vega = std::exp(logNormalisedVega(x, s)) * sqrtT;  // ∂b/∂σ = ∂b/∂s·√T
    r.residual = s / sqrtT - vol;
  }
  // Far in a wing the vega at the inverted s can underflow to zero, and the Jacobian divides by
  // it, so that case also takes the price error over the market's vega.
  if (!inverted || !(r.vega > 0.0)) {
    r.uninverted = true;
    const double sMarket = vol * sqrtT;
    r.vega = std::exp(logNormalisedVega(x, sMarket)) * sqrtT;
    r.residual = (beta - normalisedBlack(x, sMarket).value) / r.vega;
  }
  return r;
}

VolSurfaceFit::VolSurfaceFit(double spot, const std::vector<MarketQuote>& quotes, double tolerance)
    : surface_(spot, quotes, tolerance) {}

bool VolSurfaceFit::evaluateModel(const HestonNumbers& model, Eigen::VectorXd& residuals, Eigen::MatrixXd& jacobian) {
  for (double v : model) {
    if (!std::isfinite(v)) return false;
  }
  // tanh rounds to ±1 beyond about |y[3]| = 19, inside evaluate's limit of 30, so the test on ρ
  // can fail for finite unknowns.
  if (!(model[0] > 0.0 && model[1] > 0.0 && model[2] > 0.0 && std::fabs(model[3]) < 1.0 && model[4] > 0.0)) {
    return false;
  }
  std::vector<SurfaceSlice>& slices = surface_.slices();
  for (std::size_t k = 0; k < slices.size(); ++k) slices[k].evaluate(model, surface_.values(k));
  return surface_.residuals(5, residuals, jacobian);
}

bool VolSurfaceFit::evaluate(const Eigen::VectorXd& y, Eigen::VectorXd& residuals, Eigen::MatrixXd& jacobian) {
  // Far outside any sensible model the numbers would overflow.
  for (Eigen::Index k = 0; k < y.size(); ++k) {
    // The negated comparison also turns away NaN; e^30 is about 1e13.
    if (!(std::fabs(y[k]) < 30.0)) return false;
  }
  const HestonNumbers model = modelFromUnknowns(y);
  if (!evaluateModel(model, residuals, jacobian)) return false;
  // Derivatives of the model numbers in y: an exponential's is itself, tanh's is 1 - ρ², so 0.64
  // at ρ = -0.6.
  const double chain[5] = {model[0], model[1], model[2], 1.0 - model[3] * model[3], model[4]};
  for (int k = 0; k < 5; ++k) jacobian.col(k) *= chain[k];
  return jacobian.allFinite();
}

}  // namespace Tarvik
