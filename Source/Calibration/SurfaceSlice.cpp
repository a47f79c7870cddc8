#include "Calibration/SurfaceSlice.h"

#include "Analytic/ComplexFunctions.h"
#include "Analytic/NormalisedBlack.h"
#include "Calibration/HestonCfGradient.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace Tarvik {

namespace {

using Complex = std::complex<double>;
constexpr int maxBisections = 300;

}  // namespace

SurfaceSlice::SurfaceSlice(double spot, double maturity, double rate, double dividend, std::vector<double> strikes,
                           double tolerance)
    : maturity_(maturity), tolerance_(tolerance) {
  const double forward = spot * std::exp((rate - dividend) * maturity);
  x_.reserve(strikes.size());
  for (double k : strikes) x_.push_back(std::log(forward / k));
}

SurfaceSlice::Panel SurfaceSlice::makePanel(double lo, double hi, const HestonNumbers& model,
                                            const std::array<double, 5>& varianceSlope) {
  const HestonCfModel cf{model[0], model[1], model[2], model[3], model[4], maturity_};
  Panel p{lo, hi, {}};
  auto node = [&](double t, double kw, double gw) {
    ++evaluations_;
    const double u = length_ * t / (1.0 - t);
    const double jacobian = length_ / ((1.0 - t) * (1.0 - t));
    const HestonCfGradient g = hestonCfGradient(cf, u);
    const double a = u * u + 0.25;
    const double black = expDecay(-0.5 * variance_ * a);
    const double overA = 1.0 / a;
    Node n{u, kw * jacobian, gw * jacobian, kw, jacobian, (g.psi - black) * overA, {}};
    for (int k = 0; k < 5; ++k) {
      n.slope[k] = g.psi * g.dLnPsi[k] * overA + 0.5 * varianceSlope[k] * black;
    }
    return n;
  };
  placeKronrodNodes(p.nodes, lo, hi, node);
  return p;
}

SurfaceSlice::StrikeSums SurfaceSlice::sums(const Panel& panel, double x) const {
  double price = 0.0, gauss = 0.0, absolute = 0.0;
  double slope[5] = {0.0, 0.0, 0.0, 0.0, 0.0};
  double values[panelNodes];  // the integrand in t
  for (int i = 0; i < panelNodes; ++i) {
    const Node& n = panel.nodes[i];
    const Complex phase = unitPhase(n.u * x);
    const double c = phase.real();
    const double sn = phase.imag();
    const double f = c * n.price.real() - sn * n.price.imag();
    values[i] = f * n.jacobian;
    price += n.kronrodWeight * f;
    gauss += n.gaussWeight * f;
    absolute += n.kronrodWeight * std::fabs(f);
    for (int k = 0; k < 5; ++k) slope[k] += n.kronrodWeight * (c * n.slope[k].real() - sn * n.slope[k].imag());
  }
  // QUADPACK's estimate in t: |K - G| scaled by the integrand's spread about its mean.
  const double mean = price / (panel.hi - panel.lo);
  double spread = 0.0;
  for (int i = 0; i < panelNodes; ++i) spread += panel.nodes[i].weightOverJacobian * std::fabs(values[i] - mean);
  double error = std::fabs(price - gauss);
  if (spread > 0.0 && error > 0.0) error = spread * std::min(1.0, std::pow(200.0 * error / spread, 1.5));
  StrikeSums s{price, std::max(error, 50.0 * std::numeric_limits<double>::epsilon() * absolute), {}};
  for (int k = 0; k < 5; ++k) s.slope[k] = slope[k];
  return s;
}

void SurfaceSlice::evaluate(const HestonNumbers& model, std::vector<SliceValue>& out) {
  const double kappa = model[0], theta = model[1], v0 = model[4];
  const double T = maturity_;
  // w = θT + (v0 - θ)·B, B = (1 - e^{-κT})/κ, and its derivatives.
  const double decay = std::exp(-kappa * T);
  const double B = -std::expm1(-kappa * T) / kappa;
  variance_ = theta * T + (v0 - theta) * B;
  const std::array<double, 5> varianceSlope{(v0 - theta) * (T * decay - B) / kappa, T - B, 0.0, 0.0, B};
  length_ = 8.0 / std::sqrt(variance_);
  const double s = std::sqrt(variance_);
  const std::size_t n = x_.size();
  const double pi = std::numbers::pi;

  // Two panels to start: a surface's strikes far from the money nearly
  // always halve one panel, whose nodes would be lost.
  std::vector<Panel> panels;
  panels.push_back(makePanel(0.0, 0.5, model, varianceSlope));
  panels.push_back(makePanel(0.5, 1.0, model, varianceSlope));
  std::vector<std::vector<StrikeSums>> local(2, std::vector<StrikeSums>(n));
  std::vector<double> black(n);
  for (std::size_t j = 0; j < n; ++j) {
    black[j] = normalisedBlack(-std::fabs(x_[j]), s).value;
    local[0][j] = sums(panels[0], x_[j]);
    local[1][j] = sums(panels[1], x_[j]);
  }
  for (int bisection = 0;; ++bisection) {
    // The strike furthest from its target decides; its worst panel is halved.
    double worstRatio = 1.0;
    std::size_t worstStrike = n;
    for (std::size_t j = 0; j < n; ++j) {
      double integral = 0.0, error = 0.0;
      for (const auto& panel : local) {
        integral += panel[j].price;
        error += panel[j].error;
      }
      const double wanted = std::max(tolerance_ * std::fabs(pi * black[j] - integral), pi * sliceAbsoluteTolerance);
      if (error / wanted > worstRatio) {
        worstRatio = error / wanted;
        worstStrike = j;
      }
    }
    if (worstStrike == n || bisection == maxBisections) break;
    std::size_t worst = 0;
    for (std::size_t i = 1; i < local.size(); ++i) {
      if (local[i][worstStrike].error > local[worst][worstStrike].error) worst = i;
    }
    const double lo = panels[worst].lo, hi = panels[worst].hi, mid = 0.5 * (lo + hi);
    panels[worst] = makePanel(lo, mid, model, varianceSlope);
    panels.push_back(makePanel(mid, hi, model, varianceSlope));
    local.emplace_back(n);
    for (std::size_t j = 0; j < n; ++j) {
      local[worst][j] = sums(panels[worst], x_[j]);
      local.back()[j] = sums(panels.back(), x_[j]);
    }
  }

  out.resize(n);
  for (std::size_t j = 0; j < n; ++j) {
    StrikeSums total{0.0, 0.0, {}};
    for (const auto& panel : local) {
      total.price += panel[j].price;
      total.error += panel[j].error;
      for (int k = 0; k < 5; ++k) total.slope[k] += panel[j].slope[k];
    }
    const double blackByW = std::exp(logNormalisedVega(-std::fabs(x_[j]), s)) / (2.0 * s);
    SliceValue& v = out[j];
    v.beta = black[j] - total.price / pi;
    v.error = total.error / pi;
    for (int k = 0; k < 5; ++k) v.gradient[k] = blackByW * varianceSlope[k] - total.slope[k] / pi;
  }
}

}  // namespace Tarvik
