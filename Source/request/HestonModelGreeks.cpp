#include "request/HestonModelGreeks.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <vector>

#include "Analytic/ComplexFunctions.h"
#include "Analytic/KronrodPanel.h"
#include "Analytic/NormalisedBlack.h"
#include "Calibration/HestonCfGradient.h"
#include "VecMat/ErrorText.h"

namespace Tarvik {

namespace {

using Complex = std::complex<double>;
constexpr double epsilon = std::numeric_limits<double>::epsilon();
constexpr int maxNewPanels = 200;
// The integrals: five ∂/∂(κ, θ, σ, ρ, v0), the v0 one's slope in x, its second v0 derivative.
constexpr int quantities = 7;

struct Node {
  double u, kronrodWeight, gaussWeight;
  std::array<Complex, 6> value;  // per unit of e^{iux}: five first derivatives, ∂²/∂v0²
};

struct Panel {
  double lo, hi;
  std::array<Node, kronrodPanelNodes> nodes;
};

struct PanelSums {
  std::array<double, quantities> kronrod{}, error{}, absolute{};
};

class ModelGreeksQuadrature {
 public:
  ModelGreeksQuadrature(const HestonParams& m, double maturity) : m_(m), T_(maturity) {
    cf_ = {m.kappa, m.theta, m.sigma, m.rho, m.v0, maturity};
    const double kT = m.kappa * maturity;
    share_ = -std::expm1(-kT) / m.kappa;
    variance_ = m.theta * maturity + (m.v0 - m.theta) * share_;
    byW_[0] = (m.v0 - m.theta) * (maturity * std::exp(-kT) - share_) / m.kappa;
    byW_[1] = maturity - share_;
    byW_[2] = 0.0;
    byW_[3] = 0.0;
    byW_[4] = share_;
    jumps_ = m.jumpIntensity > 0.0;
    if (jumps_) {
      variance_ += m.jumpIntensity * (m.jumpMean * m.jumpMean + m.jumpVol * m.jumpVol) * maturity;
      compensator_ = std::expm1(m.jumpMean + 0.5 * m.jumpVol * m.jumpVol);
    }
    // The price's own maps (HestonSlice.cpp), always with the finer rule.
    const double decay = std::sqrt(std::max(0.0, 1.0 - m.rho * m.rho)) * (m.v0 + m.kappa * m.theta * maturity);
    const double logLength = 6.0 / std::sqrt(variance_);
    logMap_ = decay * logLength >= 6.0 * m.sigma;
    length_ = logMap_ ? logLength : 8.0 / std::sqrt(variance_);
  }

  double variance() const { return variance_; }
  const std::array<double, 5>& varianceBy() const { return byW_; }

  Node node(double t, double kw, double gw) const {
    const double u = logMap_ ? -length_ * (t < 0.5 ? std::log1p(-t) : std::log(1.0 - t)) : length_ * t / (1.0 - t);
    const double jacobian = logMap_ ? length_ / (1.0 - t) : length_ / ((1.0 - t) * (1.0 - t));
    HestonCfGradient g = hestonCfGradient(cf_, u);
    if (jumps_) {
      const Complex iz(0.5, u);
      const Complex z2(u * u - 0.25, -u);
      const Complex rate = m_.jumpIntensity *
                           (std::exp(iz * m_.jumpMean - 0.5 * m_.jumpVol * m_.jumpVol * z2) - 1.0 - iz * compensator_);
      g.psi *= std::exp(rate * T_);
    }
    const double a = u * u + 0.25;
    const double black = expDecay(-0.5 * variance_ * a);
    const double overA = 1.0 / a;
    Node n{u, kw * jacobian, gw * jacobian, {}};
    // ∂/∂p of (ψ - e^{-wa/2})/a: ψ·∂lnψ/∂p/a + w_p·e^{-wa/2}/2.
    for (int p = 0; p < 5; ++p) {
      n.value[p] = g.psi * g.dLnPsi[p] * overA + 0.5 * byW_[p] * black;
    }
    // ln ψ is linear in v0: ∂²ψ/∂v0² = ψ·D².
    n.value[5] = g.psi * g.dLnPsi[4] * g.dLnPsi[4] * overA - 0.25 * a * byW_[4] * byW_[4] * black;
    return n;
  }

  Panel panel(double lo, double hi) const {
    Panel p{lo, hi, {}};
    placeKronrodNodesOf<kronrodPanelNodes>(p.nodes.data(), lo, hi,
                                           [this](double t, double kw, double gw) { return node(t, kw, gw); });
    return p;
  }

 private:
  HestonParams m_;
  double T_;
  HestonCfModel cf_{};
  double share_ = 0.0, variance_ = 0.0, length_ = 1.0, compensator_ = 0.0;
  bool logMap_ = false, jumps_ = false;
  std::array<double, 5> byW_{};
};

PanelSums sums(const Panel& panel, double x) {
  PanelSums s;
  std::array<double, quantities> gauss{};
  for (const Node& n : panel.nodes) {
    const Complex phase = unitPhase(n.u * x);
    const Complex half(0.5, n.u);
    double f[quantities];
    for (int p = 0; p < 5; ++p) {
      f[p] = (phase * n.value[p]).real();
    }
    f[5] = (phase * half * n.value[4]).real();
    f[6] = (phase * n.value[5]).real();
    for (int k = 0; k < quantities; ++k) {
      s.kronrod[k] += n.kronrodWeight * f[k];
      gauss[k] += n.gaussWeight * f[k];
      s.absolute[k] += n.kronrodWeight * std::fabs(f[k]);
    }
  }
  for (int k = 0; k < quantities; ++k) {
    s.error[k] = std::max(std::fabs(s.kronrod[k] - gauss[k]), 50.0 * epsilon * s.absolute[k]);
  }
  return s;
}

}  // namespace

HestonModelGreeks hestonModelGreeks(const HestonParams& m, double maturity, double strike, double tolerance) {
  if (m.pieces && !m.pieces->empty()) {
    raiseError("the model's sensitivities take constant kappa, theta, sigma and rho: with pieces, which piece's "
               "number moves is not one number; leave the pieces out");
  }
  if (!(strike > 0.0) || !std::isfinite(strike)) {
    raiseError("the strike must be a positive number");
  }
  const ModelGreeksQuadrature quadrature(m, maturity);
  const double w = quadrature.variance();
  if (!(w > 0.0) || !std::isfinite(w)) {
    raiseError("the model's sensitivities need a variance above 0: give v0 or theta above 0");
  }
  const double discount = std::exp(-m.rate * maturity);
  const double forward = m.spot * std::exp((m.rate - m.dividend) * maturity);
  const double x = std::log(forward / strike);
  const double s = std::sqrt(w);
  const double scale = discount * std::sqrt(forward * strike);
  const double vegaN = std::exp(logNormalisedVega(x, s));
  const double d1 = x / s + 0.5 * s;
  // The control variate's w-derivatives (the same for a call and a put).
  const double byW = scale * vegaN / (2.0 * s);
  const double byWW = 0.5 * byW * (x * x / (w * w) - 0.25 - 1.0 / w);
  const double byWS = byW * (1.0 - d1 / s) / m.spot;

  std::vector<Panel> panels;
  std::vector<PanelSums> local;
  panels.push_back(quadrature.panel(0.0, 1.0));
  local.push_back(sums(panels.back(), x));
  const std::array<double, 5>& wBy = quadrature.varianceBy();
  // The closed-form part of each quantity, in units of the integrals (over scale/π).
  std::array<double, quantities> closed{};
  for (int p = 0; p < 5; ++p) {
    closed[p] = byW * wBy[p];
  }
  closed[5] = byWS * wBy[4] * m.spot;
  closed[6] = byWW * wBy[4] * wBy[4];
  const double pi = std::numbers::pi;
  std::array<double, quantities> total{}, error{}, absolute{};
  auto add = [&]() {
    total.fill(0.0);
    error.fill(0.0);
    absolute.fill(0.0);
    for (const PanelSums& ps : local) {
      for (int k = 0; k < quantities; ++k) {
        total[k] += ps.kronrod[k];
        error[k] += ps.error[k];
        absolute[k] += ps.absolute[k];
      }
    }
  };
  // Each quantity to the tolerance of itself, or of the integral's own
  // magnitude where it cancels (an oscillating wing resolves no better).
  auto settled = [&]() {
    for (int k = 0; k < quantities; ++k) {
      const double value = std::fabs(closed[k] - scale * total[k] / pi);
      const double target = std::max(tolerance * value, 1e-14 * scale * absolute[k] / pi);
      if (scale * error[k] / pi > target) {
        return false;
      }
    }
    return true;
  };
  add();
  for (int added = 0; added < maxNewPanels && !settled(); ++added) {
    std::size_t worst = 0;
    double worstShare = -1.0;
    for (std::size_t i = 0; i < local.size(); ++i) {
      double share = 0.0;
      for (int k = 0; k < quantities; ++k) {
        const double value = std::fabs(closed[k] - scale * total[k] / pi) + 1e-300;
        share = std::max(share, scale * local[i].error[k] / pi / value);
      }
      if (share > worstShare) {
        worstShare = share;
        worst = i;
      }
    }
    const double lo = panels[worst].lo;
    const double hi = panels[worst].hi;
    const double mid = 0.5 * (lo + hi);
    panels[worst] = quadrature.panel(lo, mid);
    panels.push_back(quadrature.panel(mid, hi));
    local[worst] = sums(panels[worst], x);
    local.push_back(sums(panels.back(), x));
    add();
  }

  HestonModelGreeks r;
  for (int p = 0; p < 5; ++p) {
    r.byModel[p] = closed[p] - scale * total[p] / pi;
  }
  // ∂/∂S of scale·∫e^{iux}(…) is scale/S·∫(1/2 + iu)e^{iux}(…).
  r.spotByV0 = (closed[5] - scale * total[5] / pi) / m.spot;
  r.v0ByV0 = closed[6] - scale * total[6] / pi;
  for (int k = 0; k < quantities; ++k) {
    r.error = std::max(r.error, scale * error[k] / pi / (k == 5 ? m.spot : 1.0));
  }
  return r;
}

}  // namespace Tarvik
