#include "Calibration/VolSurfaceFit.h"

#include "Analytic/ImpliedVolatility.h"
#include "Analytic/NormalisedBlack.h"

#include <cmath>
#include <exception>
#include <map>
#include <tuple>

namespace Tarvik {

HestonNumbers modelFromUnknowns(const Eigen::VectorXd& y) {
  return {std::exp(y[0]), std::exp(y[1]), std::exp(y[2]), std::tanh(y[3]), std::exp(y[4])};
}

Eigen::VectorXd unknownsFromModel(const HestonNumbers& m) {
  Eigen::VectorXd y(5);
  y << std::log(m[0]), std::log(m[1]), std::log(m[2]), std::atanh(m[3]), std::log(m[4]);
  return y;
}

VolSurfaceFit::VolSurfaceFit(double spot, const std::vector<MarketQuote>& quotes, double tolerance) {
  // One slice per (maturity, rate, dividend), its strikes in the quotes' order.
  std::map<std::tuple<double, double, double>, std::size_t> sliceOf;
  std::vector<std::vector<double>> strikes;
  std::vector<std::tuple<double, double, double>> keys;
  for (const MarketQuote& q : quotes) {
    const auto key = std::make_tuple(q.maturity, q.rate, q.dividend);
    auto [it, added] = sliceOf.try_emplace(key, strikes.size());
    if (added) {
      strikes.emplace_back();
      keys.push_back(key);
    }
    const double x = std::log(spot / q.strike) + (q.rate - q.dividend) * q.maturity;
    places_.push_back({it->second, strikes[it->second].size(), q.vol, std::sqrt(q.maturity), x});
    strikes[it->second].push_back(q.strike);
  }
  for (std::size_t k = 0; k < keys.size(); ++k) {
    const auto [T, r, q] = keys[k];
    slices_.emplace_back(spot, T, r, q, strikes[k], tolerance);
  }
  values_.resize(slices_.size());
}

long long VolSurfaceFit::evaluations() const {
  long long n = 0;
  for (const SurfaceSlice& s : slices_) n += s.evaluations();
  return n;
}

bool VolSurfaceFit::evaluateModel(const HestonNumbers& model, Eigen::VectorXd& residuals, Eigen::MatrixXd& jacobian) {
  for (double v : model) {
    if (!std::isfinite(v)) return false;
  }
  if (!(model[0] > 0.0 && model[1] > 0.0 && model[2] > 0.0 && std::fabs(model[3]) < 1.0 && model[4] > 0.0)) {
    return false;
  }
  for (std::size_t k = 0; k < slices_.size(); ++k) slices_[k].evaluate(model, values_[k]);
  const Eigen::Index m = static_cast<Eigen::Index>(places_.size());
  residuals.resize(m);
  jacobian.resize(m, 5);
  uninverted_.clear();
  for (Eigen::Index i = 0; i < m; ++i) {
    const Place& p = places_[static_cast<std::size_t>(i)];
    const SliceValue& v = values_[p.slice][p.index];
    const double x = -std::fabs(p.x);
    double s = 0.0;
    bool inverted = false;
    if (v.beta > 0.0 && v.beta < std::exp(0.5 * x) && std::isfinite(v.beta)) {
      try {
        s = normalisedImpliedVol(x, v.beta);
        inverted = s > 0.0;
      } catch (const std::exception&) {
        inverted = false;
      }
    }
    double vega = 0.0;  // ∂b/∂σ = ∂b/∂s·√T
    if (inverted) {
      vega = std::exp(logNormalisedVega(x, s)) * p.sqrtT;
      residuals[i] = s / p.sqrtT - p.vol;
    }
    if (!inverted || !(vega > 0.0)) {
      uninverted_.push_back(static_cast<std::size_t>(i));
      const double sMarket = p.vol * p.sqrtT;
      vega = std::exp(logNormalisedVega(x, sMarket)) * p.sqrtT;
      residuals[i] = (v.beta - normalisedBlack(x, sMarket).value) / vega;
    }
    for (int k = 0; k < 5; ++k) jacobian(i, k) = v.gradient[k] / vega;
  }
  return residuals.allFinite() && jacobian.allFinite();
}

bool VolSurfaceFit::evaluate(const Eigen::VectorXd& y, Eigen::VectorXd& residuals, Eigen::MatrixXd& jacobian) {
  // Far outside any sensible model the numbers would overflow.
  for (Eigen::Index k = 0; k < y.size(); ++k) {
    if (!(std::fabs(y[k]) < 30.0)) return false;
  }
  const HestonNumbers model = modelFromUnknowns(y);
  if (!evaluateModel(model, residuals, jacobian)) return false;
  const double chain[5] = {model[0], model[1], model[2], 1.0 - model[3] * model[3], model[4]};
  for (int k = 0; k < 5; ++k) jacobian.col(k) *= chain[k];
  return jacobian.allFinite();
}

}  // namespace Tarvik
