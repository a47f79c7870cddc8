#pragma once

#include "Analytic/ComplexFunctions.h"
#include "Analytic/KronrodPanel.h"
#include "Analytic/NormalisedBlack.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <vector>

namespace Tarvik {

// The least error each strike's normalised price is computed to.
inline constexpr double sliceAbsoluteTolerance = 1e-15;

// The normalised out-of-the-money price b = V/(DF·√(FK)) of one quote and its
// derivatives in the model's first `count` numbers (at most N).
template <int N>
struct SliceValueOf {
  double beta = 0.0;
  std::array<double, N> gradient{};
  double error = 0.0;  // the quadrature's estimate of |b|'s error
};

// The quotes of one maturity (with its rate and dividend yield) priced
// together: one set of characteristic-function nodes serves every strike, and
// each node carries the function's derivatives, so the Jacobian costs no more
// evaluations than the prices. The integral is that of HestonSlice.h (Lewis's,
// less Black-Scholes with a total variance w), on Gauss-Kronrod 30/61 panels in
// t with u = L·t/(1 - t), L = 8/√w, bisected until every strike's QUADPACK
// error estimate meets tolerance × its price (at least 1e-15). The model comes
// as its characteristic function at z = u - i/2 with ln ψ's derivatives; w is
// any positive variance near the model's (the closer, the fewer nodes), given
// with its derivatives in the model's numbers (zeros will do: b does not
// depend on w).
template <int N>
class SliceQuadrature {
 public:
  using Complex = std::complex<double>;
  using Slopes = std::array<Complex, N>;

  SliceQuadrature(double spot, double maturity, double rate, double dividend, const std::vector<double>& strikes,
                  double tolerance)
      : maturity_(maturity), tolerance_(tolerance) {
    const double forward = spot * std::exp((rate - dividend) * maturity);
    x_.reserve(strikes.size());
    for (double k : strikes) x_.push_back(std::log(forward / k));
  }

  double maturity() const { return maturity_; }
  // ln(F/K) of each strike.
  const std::vector<double>& logMoneyness() const { return x_; }
  int evaluations() const { return evaluations_; }

  // cf(u, psi, dLnPsi) sets ψ and ∂ ln ψ/∂(each number) at u; evaluations() grows by the nodes this took.
  template <class Cf>
  void evaluate(Cf&& cf, int count, double variance, const std::array<double, N>& varianceSlope,
                std::vector<SliceValueOf<N>>& out);

 private:
  static constexpr int panelNodes = kronrodPanelNodes;
  static constexpr int maxBisections = 300;
  struct Node {
    double u, kronrodWeight, gaussWeight, weightOverJacobian, jacobian;  // jacobian: du/dt
    Complex price;                                                     // (ψ - ψ_BS)/a
    Slopes slope;                                                      // its derivatives
  };
  struct Panel {
    double lo, hi;
    std::array<Node, panelNodes> nodes;
  };
  struct StrikeSums {
    double price, error;
    std::array<double, N> slope;
  };

  template <class Cf>
  Panel makePanel(double lo, double hi, Cf& cf, const std::array<double, N>& varianceSlope);
  StrikeSums sums(const Panel& panel, double x) const;

  double maturity_, tolerance_;
  std::vector<double> x_;
  double variance_ = 0.0, length_ = 1.0;
  int count_ = N;
  int evaluations_ = 0;
};

template <int N>
template <class Cf>
typename SliceQuadrature<N>::Panel SliceQuadrature<N>::makePanel(double lo, double hi, Cf& cf,
                                                                 const std::array<double, N>& varianceSlope) {
  Panel p{lo, hi, {}};
  auto node = [&](double t, double kw, double gw) {
    ++evaluations_;
    const double u = length_ * t / (1.0 - t);
    const double jacobian = length_ / ((1.0 - t) * (1.0 - t));
    Complex psi;
    Slopes dLnPsi;
    cf(u, psi, dLnPsi);
    const double a = u * u + 0.25;
    const double black = expDecay(-0.5 * variance_ * a);
    const double overA = 1.0 / a;
    Node n{u, kw * jacobian, gw * jacobian, kw, jacobian, (psi - black) * overA, {}};
    for (int k = 0; k < count_; ++k) n.slope[k] = psi * dLnPsi[k] * overA + 0.5 * varianceSlope[k] * black;
    return n;
  };
  placeKronrodNodes(p.nodes, lo, hi, node);
  return p;
}

template <int N>
typename SliceQuadrature<N>::StrikeSums SliceQuadrature<N>::sums(const Panel& panel, double x) const {
  double price = 0.0, gauss = 0.0, absolute = 0.0;
  std::array<double, N> slope{};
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
    for (int k = 0; k < count_; ++k) slope[k] += n.kronrodWeight * (c * n.slope[k].real() - sn * n.slope[k].imag());
  }
  // The integrand's spread about its mean in t, for QUADPACK's estimate.
  const double mean = price / (panel.hi - panel.lo);
  double spread = 0.0;
  for (int i = 0; i < panelNodes; ++i) spread += panel.nodes[i].weightOverJacobian * std::fabs(values[i] - mean);
  const double error = kronrodPanelError(price, gauss, spread);
  return {price, std::max(error, 50.0 * std::numeric_limits<double>::epsilon() * absolute), slope};
}

template <int N>
template <class Cf>
void SliceQuadrature<N>::evaluate(Cf&& cf, int count, double variance, const std::array<double, N>& varianceSlope,
                                  std::vector<SliceValueOf<N>>& out) {
  count_ = count;
  variance_ = variance;
  length_ = 8.0 / std::sqrt(variance_);
  const double s = std::sqrt(variance_);
  const std::size_t n = x_.size();
  const double pi = std::numbers::pi;

  // Two panels to start: a surface's strikes far from the money nearly
  // always halve one panel, whose nodes would be lost.
  std::vector<Panel> panels;
  panels.push_back(makePanel(0.0, 0.5, cf, varianceSlope));
  panels.push_back(makePanel(0.5, 1.0, cf, varianceSlope));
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
    panels[worst] = makePanel(lo, mid, cf, varianceSlope);
    panels.push_back(makePanel(mid, hi, cf, varianceSlope));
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
      for (int k = 0; k < count_; ++k) total.slope[k] += panel[j].slope[k];
    }
    const double blackByW = std::exp(logNormalisedVega(-std::fabs(x_[j]), s)) / (2.0 * s);
    SliceValueOf<N>& v = out[j];
    v.beta = black[j] - total.price / pi;
    v.error = total.error / pi;
    for (int k = 0; k < count_; ++k) v.gradient[k] = blackByW * varianceSlope[k] - total.slope[k] / pi;
  }
}

}  // namespace Tarvik
