#include "Analytic/HestonSlice.h"

#include "Analytic/ComplexFunctions.h"
#include "Analytic/NormalisedBlack.h"
#include "VecMat/ErrorText.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace Tarvik {

namespace {

using Complex = std::complex<double>;
constexpr double epsilon = std::numeric_limits<double>::epsilon();
constexpr int maxNewPanels = 200;
constexpr double absoluteTolerance = 1e-15;

bool finite(double v) { return std::isfinite(v); }

}  // namespace

HestonSlice::HestonSlice(const HestonParams& model, double maturity, double tolerance)
    : model_(model), maturity_(maturity), tolerance_(tolerance) {
  const HestonParams& m = model;
  if (!(m.spot > 0.0) || !finite(m.spot)) {
    raiseError("the spot must be a positive number");
  }
  if (!finite(m.rate) || !finite(m.dividend)) {
    raiseError("the rate and the dividend yield must be finite numbers");
  }
  if (!(maturity > 0.0) || !finite(maturity)) {
    raiseError("the maturity must be a positive number of years");
  }
  if (!(m.kappa > 0.0) || !finite(m.kappa)) {
    raiseError("kappa (the variance's speed of mean reversion) must be a positive number");
  }
  if (!(m.theta >= 0.0) || !finite(m.theta)) {
    raiseError("theta (the long-run variance) must be a number >= 0");
  }
  if (!(m.sigma >= 0.0) || !finite(m.sigma)) {
    raiseError("sigma (the volatility of the variance) must be a number >= 0");
  }
  if (!(m.rho >= -1.0 && m.rho <= 1.0)) {
    raiseError("rho (the correlation) must be a number in [-1, 1]");
  }
  if (!(m.v0 >= 0.0) || !finite(m.v0)) {
    raiseError("v0 (the initial variance) must be a number >= 0");
  }
  if (!(tolerance > 0.0)) {
    raiseError("the quadrature's tolerance must be a positive number");
  }
  if (!(m.jumpIntensity >= 0.0) || !finite(m.jumpIntensity) || !finite(m.jumpMean) || !(m.jumpVol >= 0.0) ||
      !finite(m.jumpVol)) {
    raiseError("the jumps' intensity and volatility must be numbers >= 0 and their mean a finite number");
  }
  cf_ = {m.kappa, m.theta, m.sigma, m.rho, m.v0, maturity};
  const double kT = m.kappa * maturity;
  varianceByV0_ = -std::expm1(-kT) / m.kappa;
  variance_ = m.theta * maturity + (m.v0 - m.theta) * varianceByV0_;
  varianceByT_ = m.theta + (m.v0 - m.theta) * std::exp(-kT);
  if (m.pieces && !m.pieces->empty()) {
    piecewiseVariance();
  }
  jumps_ = m.jumpIntensity > 0.0;
  if (jumps_ && !(variance_ > 0.0)) {
    // The jumps' characteristic function does not decay: the integral needs
    // the diffusion's.
    raiseError("jumps need a variance above 0 (v0 or theta) beside them");
  }
  if (jumps_) {
    // The control variate takes the jumps' variance too, λT(ν² + δ²), so
    // that a model whose variance is 0 but for the jumps has a scale.
    const double jumpVariance = m.jumpIntensity * (m.jumpMean * m.jumpMean + m.jumpVol * m.jumpVol);
    variance_ += jumpVariance * maturity;
    varianceByT_ += jumpVariance;
    jumpCompensator_ = std::expm1(m.jumpMean + 0.5 * m.jumpVol * m.jumpVol);
  }
  if (variance_ > 0.0) {
    chooseRange();
  }
}

// The pieces up to maturity and the control variate's expected total
// variance over them, w = Σ ∫E[v], with ∂w/∂v0 and ∂w/∂T (calendar time: the
// first piece lengthening at today's end, v0 fixed, so that the later pieces
// start from a variance moved by κ1(θ1 - v0)·dT).
void HestonSlice::piecewiseVariance() {
  double start = 0.0;
  double v = model_.v0;
  double reach = 1.0;  // ∂(the variance at a piece's start)/∂v0
  variance_ = 0.0;
  varianceByV0_ = 0.0;
  for (const ModelPiece& p : *model_.pieces) {
    if (!(p.kappa > 0.0 && finite(p.kappa) && p.theta >= 0.0 && finite(p.theta) && p.sigma >= 0.0 &&
          finite(p.sigma) && p.rho >= -1.0 && p.rho <= 1.0)) {
      raiseError("a piece's kappa must be positive, theta and sigma numbers >= 0 and rho in [-1, 1]");
    }
    const bool last = &p == &model_.pieces->back();
    const double end = last ? maturity_ : std::min(p.end, maturity_);
    if (!(end > start)) {
      if (end >= maturity_) {
        break;
      }
      continue;
    }
    const double tau = end - start;
    pieces_.push_back({p.kappa, p.theta, p.sigma, p.rho, tau});
    const double share = -std::expm1(-p.kappa * tau) / p.kappa;
    variance_ += p.theta * tau + (v - p.theta) * share;
    varianceByV0_ += reach * share;
    v = p.theta + (v - p.theta) * std::exp(-p.kappa * tau);
    reach *= std::exp(-p.kappa * tau);
    start = end;
    if (end >= maturity_) {
      break;
    }
  }
  const HestonCfPiece& first = pieces_.front();
  varianceByT_ = model_.v0 + varianceByV0_ * first.kappa * (first.theta - model_.v0);
}

HestonSlice::Node HestonSlice::makeNode(double t, double kronrodWeight, double gaussWeight) {
  ++evaluations_;
  // 1 - t is exact from t = 1/2 on, where the plain logarithm costs less than log1p.
  const double u = logMap_ ? -length_ * (t < 0.5 ? std::log1p(-t) : std::log(1.0 - t)) : length_ * t / (1.0 - t);
  const double jacobian = logMap_ ? length_ / (1.0 - t) : length_ / ((1.0 - t) * (1.0 - t));
  kronrodWeight *= jacobian;
  gaussWeight *= jacobian;
  HestonCfValue cf = pieces_.empty() ? hestonCf(cf_, u)
                                     : piecewiseHestonCf(pieces_.data(), static_cast<int>(pieces_.size()), cf_.v0, u);
  if (jumps_) {
    // Bates: ψ times exp(λT[e^{izν - δ²z²/2} - 1 - iz(e^{ν+δ²/2} - 1)]) at z = u - i/2,
    // iz = 1/2 + iu, z² = u² - 1/4 - iu.
    const HestonParams& m = model_;
    const Complex iz(0.5, u);
    const Complex z2(u * u - 0.25, -u);
    const Complex rate =
        m.jumpIntensity * (std::exp(iz * m.jumpMean - 0.5 * m.jumpVol * m.jumpVol * z2) - 1.0 - iz * jumpCompensator_);
    cf.psi *= std::exp(rate * maturity_);
    cf.dLnPsiDT += rate;
  }
  const double a = u * u + 0.25;
  const double black = expDecay(-0.5 * variance_ * a);
  const Complex excess = cf.psi - black;
  const Complex half(0.5, u);         // 1/2 + iu
  const double overA = 1.0 / a;  // one division for the five values
  Node n{u, kronrodWeight, gaussWeight, jacobian, {}, {}, {}, {}, {}};
  n.price = excess * overA;
  n.slope = excess * half * overA;  // ∂/∂x of e^{(iu+1/2)x}, over a: 1/(1/2 - iu) = (1/2 + iu)/a
  n.curvature = n.slope * half;
  n.variance = cf.psi * cf.D * overA + 0.5 * varianceByV0_ * black;
  n.time = cf.psi * cf.dLnPsiDT * overA + 0.5 * varianceByT_ * black;
  return n;
}

const HestonSlice::Panel* HestonSlice::makePanel(double lo, double hi) {
  if (keeping_) {
    const auto seen = seen_.find({lo, hi});
    if (seen != seen_.end()) {
      return seen->second.get();
    }
    const std::lock_guard<std::mutex> lock(kept_->mutex);
    const auto kept = kept_->byEnds.find({lo, hi});
    if (kept != kept_->byEnds.end()) {
      seen_.emplace(kept->first, kept->second);
      return kept->second.get();
    }
  }
  auto p = std::make_shared<Panel>(Panel{lo, hi, ruleNodes_, {}});
  auto make = [this](double t, double kw, double gw) { return makeNode(t, kw, gw); };
  if (ruleNodes_ == kronrodSmallPanelNodes) {
    placeKronrodNodesOf<kronrodSmallPanelNodes>(p->nodes.data(), lo, hi, make);
  } else {
    placeKronrodNodesOf<kronrodPanelNodes>(p->nodes.data(), lo, hi, make);
  }
  if (keeping_) {
    // Another thread may have made the same panel meanwhile: the same numbers.
    seen_.emplace(std::make_pair(lo, hi), p);
    const std::lock_guard<std::mutex> lock(kept_->mutex);
    kept_->byEnds.emplace(std::make_pair(lo, hi), p);
  } else {
    owned_.push_back(p);
  }
  return p.get();
}

// Two maps of t in [0, 1) to u. Where the model's tail e^{-αu} (ln ψ ~ -αu,
// α = √(1 - ρ²)(v0 + κθT)/σ) is steep against L = 6/√w, u = -L·ln(1 - t):
// the tail becomes (1 - t)^{αL - 1}, a low power for the Gauss rules while
// αL ≥ 6, and every node lies where the integrand lives. One 20/41 panel then
// holds the error below 1e-11 on the usual cases (a 30/61 panel for finer
// targets). A flatter tail (σ large, |ρ| near 1) would be a singularity at
// t = 1 there: u = L·t/(1 - t) with L = 8/√w and 30/61 panels, which half the
// nodes below L, where the Black-Scholes part lives, and the rest on the tail.
// (Measured against L of 4, 6, 8, 10 for each map and 31 to 61 points.)
void HestonSlice::chooseRange() {
  const HestonParams& m = model_;
  const double decay = std::sqrt(std::max(0.0, 1.0 - m.rho * m.rho)) * (m.v0 + m.kappa * m.theta * maturity_);
  const double logLength = 6.0 / std::sqrt(variance_);
  logMap_ = decay * logLength >= 6.0 * m.sigma;  // αL ≥ 6, σ = 0 included
  if (logMap_) {
    length_ = logLength;
    ruleNodes_ = tolerance_ >= 1e-11 ? kronrodSmallPanelNodes : kronrodPanelNodes;
  } else {
    length_ = 8.0 / std::sqrt(variance_);
    ruleNodes_ = kronrodPanelNodes;
  }
  first_ = makePanel(0.0, 1.0);
  panels_.push_back(first_);
}

HestonSlice::PanelSums HestonSlice::sums(const Panel& panel, double x) const {
  PanelSums s{{0.0, 0.0, 0.0, 0.0, 0.0}, 0.0, 0.0};
  double gauss = 0.0;
  double absolute = 0.0;
  double values[panelNodes];
  for (int i = 0; i < panel.count; ++i) {
    const Node& n = panel.nodes[i];
    const Complex phase = unitPhase(n.u * x);
    const double c = phase.real();
    const double sn = phase.imag();
    const double f = c * n.price.real() - sn * n.price.imag();
    values[i] = f * n.jacobian;
    s.kronrod[0] += n.kronrodWeight * f;
    s.kronrod[1] += n.kronrodWeight * (c * n.slope.real() - sn * n.slope.imag());
    s.kronrod[2] += n.kronrodWeight * (c * n.curvature.real() - sn * n.curvature.imag());
    s.kronrod[3] += n.kronrodWeight * (c * n.variance.real() - sn * n.variance.imag());
    s.kronrod[4] += n.kronrodWeight * (c * n.time.real() - sn * n.time.imag());
    gauss += n.gaussWeight * f;
    absolute += n.kronrodWeight * std::fabs(f);
  }
  // The integrand's spread about its mean, for QUADPACK's estimate.
  const double mean = s.kronrod[0] / (panel.hi - panel.lo);
  double spread = 0.0;
  for (int i = 0; i < panel.count; ++i) {
    spread += panel.nodes[i].kronrodWeight / panel.nodes[i].jacobian * std::fabs(values[i] - mean);
  }
  const double error = kronrodPanelError(s.kronrod[0], gauss, spread);
  s.floor = 50.0 * epsilon * absolute;
  s.error = std::max(error, s.floor);
  return s;
}

HestonAnalyticPrice HestonSlice::noVariance(double strike, bool isPut) const {
  // No variance now or ever: the forward is reached for certain.
  const HestonParams& m = model_;
  const double T = maturity_;
  const double discount = std::exp(-m.rate * T);
  const double growth = std::exp(-m.dividend * T);
  const double forward = m.spot * std::exp((m.rate - m.dividend) * T);
  const double sign = isPut ? -1.0 : 1.0;
  HestonAnalyticPrice r;
  if (sign * (forward - strike) > 0.0) {
    r.price = sign * (m.spot * growth - strike * discount);
    r.delta = sign * growth;
    r.theta = -sign * (-m.dividend * m.spot * growth + m.rate * strike * discount);
  } else if (forward == strike) {
    // At the money the price grows as √v0: DF·F·√(∂w/∂v0/(2π)).
    r.vega = discount * forward * std::sqrt(varianceByV0_ / (2.0 * std::numbers::pi));
  }
  return r;
}

HestonAnalyticPrice HestonSlice::price(double strike, bool isPut) {
  if (!(strike > 0.0) || !finite(strike)) {
    raiseError("the strike must be a positive number");
  }
  if (!(variance_ > 0.0)) {
    return noVariance(strike, isPut);
  }
  const HestonParams& m = model_;
  const double T = maturity_;
  const double discount = std::exp(-m.rate * T);
  const double growth = std::exp(-m.dividend * T);
  const double forward = m.spot * std::exp((m.rate - m.dividend) * T);
  const double x = std::log(forward / strike);
  const double s = std::sqrt(variance_);

  // The control variate: Black-Scholes of the out-of-the-money side.
  const double side = x > 0.0 ? -1.0 : 1.0;  // +1 call, -1 put
  const double scale = discount * std::sqrt(forward * strike);
  const double black = normalisedBlack(-std::fabs(x), s).value;
  const double vegaN = std::exp(logNormalisedVega(x, s));
  const double d1 = x / s + 0.5 * s;
  const double blackDelta = side * growth * normalCdf(side * d1);
  const double blackGamma = scale * vegaN / (m.spot * m.spot * s);
  const double blackByW = scale * vegaN / (2.0 * s);
  const double blackByT = -m.rate * scale * black + (m.rate - m.dividend) * m.spot * blackDelta;

  std::vector<PanelSums> local;
  local.reserve(panels_.size() + 16);
  for (const Panel* p : panels_) {
    local.push_back(sums(*p, x));
  }
  auto totals = [&](double* out, double& error, double& floor) {
    std::fill(out, out + 5, 0.0);
    error = 0.0;
    floor = 0.0;
    for (const PanelSums& ps : local) {
      for (int j = 0; j < 5; ++j) {
        out[j] += ps.kronrod[j];
      }
      error += ps.error;
      floor += ps.floor;
    }
  };
  int added = 0;  // each strike may refine this much, whatever others did before
  double integral[5];
  double error = 0.0;
  double floor = 0.0;
  totals(integral, error, floor);
  const double pi = std::numbers::pi;
  // Relative to the out-of-the-money price, but never below 1e-15 of √(FK)·DF:
  // far in the wings the oscillating integral cannot resolve the price relatively.
  while (error > std::max(tolerance_ * std::fabs(pi * black - integral[0]), pi * absoluteTolerance) &&
         error > floor * (1.0 + 1e-12) && added < maxNewPanels) {
    ++added;
    std::size_t worst = 0;
    for (std::size_t i = 1; i < local.size(); ++i) {
      if (local[i].error - local[i].floor > local[worst].error - local[worst].floor) {
        worst = i;
      }
    }
    const double lo = panels_[worst]->lo;
    const double hi = panels_[worst]->hi;
    const double mid = 0.5 * (lo + hi);
    // The panels' order does not matter: the right half goes to the end.
    panels_[worst] = makePanel(lo, mid);
    panels_.push_back(makePanel(mid, hi));
    local[worst] = sums(*panels_[worst], x);
    local.push_back(sums(*panels_.back(), x));
    totals(integral, error, floor);
  }
  for (double& v : integral) {
    v /= pi;
  }

  HestonAnalyticPrice r;
  r.price = scale * (black - integral[0]);
  r.delta = blackDelta - scale * integral[1] / m.spot;
  r.gamma = blackGamma - scale * (integral[2] - integral[1]) / (m.spot * m.spot);
  const double byV0 = blackByW * varianceByV0_ - scale * integral[3];
  r.vega = 2.0 * std::sqrt(m.v0) * byV0;
  const double byT = blackByT + blackByW * varianceByT_ + m.rate * scale * integral[0] -
                     scale * ((m.rate - m.dividend) * integral[1] + integral[4]);
  r.theta = -byT;
  r.error = scale * error / pi;
  r.price = std::max(r.price, 0.0);

  // The other side by parity: call - put = S·e^{-qT} - K·e^{-rT}.
  const double wanted = isPut ? -1.0 : 1.0;
  if (wanted != side) {
    r.price += wanted * (m.spot * growth - strike * discount);
    r.delta += wanted * growth;
    r.theta -= wanted * (-m.dividend * m.spot * growth + m.rate * strike * discount);
  }
  return r;
}

HestonAnalyticPrice HestonSlice::priceAsNew(double strike, bool isPut) {
  if (!first_) {
    return price(strike, isPut);  // no variance: no panels
  }
  replay_.assign(1, first_);
  panels_.swap(replay_);
  keeping_ = true;
  struct Restore {
    HestonSlice& slice;
    ~Restore() {
      slice.keeping_ = false;
      slice.panels_.swap(slice.replay_);
    }
  } restore{*this};
  return price(strike, isPut);
}

}  // namespace Tarvik
