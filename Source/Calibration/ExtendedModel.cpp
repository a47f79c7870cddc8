/*
 * Gives each number of a shaped model a place in one vector, and computes the residuals and
 * Jacobian of its vols against the quotes. A trial vector of unknowns becomes a model, which is
 * checked and cut into pieces for each maturity; the characteristic function's gradient along
 * those pieces is then integrated slice by slice. The surface returns derivatives in the model's
 * own numbers, and the last step scales them to the unknowns. Model, slope and unknowns must
 * therefore change together, as they hold the same maps, their derivatives and their inverses.
 */
#include "Calibration/ExtendedModel.h"

#include <cmath>
#include <limits>

namespace Tarvik {

ShapeLayout::ShapeLayout(const ModelShape& shape, double lastMaturity) {
  bool any = false;
  for (int k = 0; k < 4; ++k) {
    piecewise[k] = shape.piecewise[static_cast<std::size_t>(k)];
    any = any || piecewise[k];
  }
  // Without a piecewise number the breaks have no effect and are dropped, which leaves one piece.
  if (any) ends = shape.breaks;
  ends.push_back(lastMaturity);
  pieces = static_cast<int>(ends.size());
  // With one break, σ alone piecewise and jumps, first becomes {0, 1, 2, 4}, v0 is 5, the jumps
  // take 6, 7 and 8, and count ends at 9.
  for (int k = 0; k < 4; ++k) {
    first[static_cast<std::size_t>(k)] = count;
    count += piecewise[k] ? pieces : 1;
  }
  v0 = count++;
  jumps = shape.jumps;
  if (jumps) {
    intensity = count++;
    mean = count++;
    vol = count++;
  }
}

int ShapeLayout::place(int k, std::size_t i) const {
  return first[static_cast<std::size_t>(k)] + (piecewise[k] ? static_cast<int>(i) : 0);
}

int ShapeLayout::family(int j) const {
  if (j == v0) return 4;
  if (jumps && j >= intensity) return 5 + (j - intensity);
  // Finds the last family that begins at or before j: with first {0, 1, 2, 4}, j = 3 gives k = 2,
  // the second value of σ.
  int k = 3;
  while (first[static_cast<std::size_t>(k)] > j) --k;
  return k;
}

// A number that is not piecewise is read from the first piece; its copies in later pieces are
// ignored.
Eigen::VectorXd ShapeLayout::numbers(const ShapedModel& m) const {
  Eigen::VectorXd x(count);
  for (std::size_t i = 0; i < m.pieces.size(); ++i) {
    const ModelPiece& p = m.pieces[i];
    const double values[4] = {p.kappa, p.theta, p.sigma, p.rho};
    for (int k = 0; k < 4; ++k) {
      if (piecewise[k] || i == 0) x[place(k, i)] = values[k];
    }
  }
  x[v0] = m.v0;
  if (jumps) {
    x[intensity] = m.jumpIntensity;
    x[mean] = m.jumpMean;
    x[vol] = m.jumpVol;
  }
  return x;
}

ShapedModel ShapeLayout::model(const Eigen::VectorXd& y) const {
  // These maps keep signs and ranges without any bounds on y: y = 0 gives κ = 1 and ρ = 0.
  auto number = [&](int j, bool rho) { return rho ? std::tanh(y[j]) : std::exp(y[j]); };
  ShapedModel m;
  m.pieces.resize(ends.size());
  for (std::size_t i = 0; i < ends.size(); ++i) {
    ModelPiece& p = m.pieces[i];
    p.end = ends[i];
    p.kappa = number(place(0, i), false);
    p.theta = number(place(1, i), false);
    p.sigma = number(place(2, i), false);
    p.rho = number(place(3, i), true);
  }
  m.v0 = std::exp(y[v0]);
  if (jumps) {
    m.jumpIntensity = y[intensity] * y[intensity];
    m.jumpMean = y[mean];
    m.jumpVol = std::fabs(y[vol]);
  }
  return m;
}

Eigen::VectorXd ShapeLayout::unknowns(const ShapedModel& m) const {
  Eigen::VectorXd y = numbers(m);
  // Relies on the order of places: κ, θ and σ fill those below first[3], and ρ those from there up
  // to v0.
  for (int j = 0; j < first[3]; ++j) y[j] = std::log(y[j]);
  for (int j = first[3]; j < v0; ++j) y[j] = std::atanh(y[j]);
  y[v0] = std::log(y[v0]);
  if (jumps) y[intensity] = std::sqrt(y[intensity]);
  return y;
}

Eigen::VectorXd ShapeLayout::slope(const Eigen::VectorXd& y) const {
  Eigen::VectorXd s(count);
  for (int j = 0; j < count; ++j) {
    if (jumps && j == intensity) {
      s[j] = 2.0 * y[j];
    } else if (jumps && j == mean) {
      s[j] = 1.0;
    } else if (jumps && j == vol) {
      // The slope of |y|; at 0, where it has none, 1 is taken.
      s[j] = y[j] < 0.0 ? -1.0 : 1.0;
    } else if (j >= first[3] && j < v0) {
      const double t = std::tanh(y[j]);
      s[j] = 1.0 - t * t;
    } else {
      s[j] = std::exp(y[j]);
    }
  }
  return s;
}

ShapedModel ShapeLayout::uniform(const std::array<double, 5>& h, double intensityValue, double meanValue,
                                 double volValue) const {
  ShapedModel m;
  for (double end : ends) m.pieces.push_back({end, h[0], h[1], h[2], h[3]});
  m.v0 = h[4];
  if (jumps) {
    m.jumpIntensity = intensityValue;
    m.jumpMean = meanValue;
    m.jumpVol = volValue;
  }
  return m;
}

ShapedSurfaceFit::ShapedSurfaceFit(double spot, const std::vector<MarketQuote>& quotes, const ShapeLayout& layout,
                                   double tolerance)
    : layout_(layout) {
  // Exactly one of the two is built, and evaluateModel picks the one that is there.
  if (layout.count <= fewNumbers) {
    small_.emplace(spot, quotes, tolerance);
  } else {
    large_.emplace(spot, quotes, tolerance);
  }
}

bool ShapedSurfaceFit::evaluateModel(const ShapedModel& m, Eigen::VectorXd& residuals, Eigen::MatrixXd& jacobian) {
  const Eigen::VectorXd x = layout_.numbers(m);
  if (!x.allFinite()) return false;
  for (const ModelPiece& p : m.pieces) {
    // In double precision tanh rounds to 1 well before |y| = 30, at y = 20 for example, and such a
    // ρ is refused here.
    if (!(p.kappa > 0.0 && p.theta > 0.0 && p.sigma > 0.0 && std::fabs(p.rho) < 1.0)) return false;
  }
  if (!(m.v0 > 0.0) || (layout_.jumps && !(m.jumpIntensity >= 0.0 && m.jumpVol >= 0.0))) return false;
  return small_ ? evaluateOn(*small_, m, residuals, jacobian) : evaluateOn(*large_, m, residuals, jacobian);
}

template <int N>
bool ShapedSurfaceFit::evaluateOn(SlicedSurface<SliceQuadrature<N>, N>& surface, const ShapedModel& m,
                                  Eigen::VectorXd& residuals, Eigen::MatrixXd& jacobian) {
  auto& slices = surface.slices();
  std::vector<IndexedCfPiece> pieces;
  for (std::size_t s = 0; s < slices.size(); ++s) {
    const double T = slices[s].maturity();
    // The pieces up to T and the expected total variance along them (the
    // control variate's, not differentiated: the price does not depend on it).
    pieces.clear();
    double start = 0.0, v = m.v0, variance = 0.0;
    for (std::size_t i = 0; i < m.pieces.size() && start < T; ++i) {
      const ModelPiece& p = m.pieces[i];
      const bool last = i + 1 == m.pieces.size();
      // A break at 0.5 gives one piece of length 0.25 for T = 0.25, and two of 0.5 for T = 1. The
      // last piece runs on to T whatever its end.
      const double end = last ? T : std::min(p.end, T);
      const double L = end - start;
      if (!(L > 0.0)) continue;
      pieces.push_back({{p.kappa, p.theta, p.sigma, p.rho, L},
                        layout_.place(0, i), layout_.place(1, i), layout_.place(2, i), layout_.place(3, i)});
      // B is (1 - exp(-κL))/κ, by expm1 to keep its digits at small κL. With κ 2, θ 0.04, v 0.09
      // and L 0.5, B ≈ 0.316, the piece adds 0.02 + 0.05·0.316 ≈ 0.0358, and v becomes about
      // 0.0584.
      const double B = -std::expm1(-p.kappa * L) / p.kappa;
      variance += p.theta * L + (v - p.theta) * B;
      v = p.theta + (v - p.theta) * std::exp(-p.kappa * L);
      start = end;
    }
    const CfJumps jumps{m.jumpIntensity, m.jumpMean, m.jumpVol, layout_.intensity, layout_.mean, layout_.vol};
    if (layout_.jumps) variance += m.jumpIntensity * (m.jumpMean * m.jumpMean + m.jumpVol * m.jumpVol) * T;
    const int count = layout_.count;
    const int v0Place = layout_.v0;
    const bool withJumps = layout_.jumps;
    auto at = [&](double u, std::complex<double>& psi, typename SliceQuadrature<N>::Slopes& dLnPsi) {
      piecewiseCfGradient(pieces.data(), static_cast<int>(pieces.size()), m.v0, v0Place, u, psi, dLnPsi.data(),
                          count);
      if (withJumps) addJumpsGradient(jumps, T, u, psi, dLnPsi.data());
    };
    slices[s].evaluate(at, count, variance, {}, surface.values(s));
  }
  return surface.residuals(layout_.count, residuals, jacobian);
}

bool ShapedSurfaceFit::evaluate(const Eigen::VectorXd& y, Eigen::VectorXd& residuals, Eigen::MatrixXd& jacobian) {
  // Keeps exp(y) below about 1.1e13; the negated comparison refuses NaN too.
  for (Eigen::Index k = 0; k < y.size(); ++k) {
    if (!(std::fabs(y[k]) < 30.0)) return false;
  }
  if (!evaluateModel(layout_.model(y), residuals, jacobian)) return false;
  const Eigen::VectorXd chain = layout_.slope(y);
  // The chain rule: each column, a derivative in a model number, becomes one in its unknown.
  for (Eigen::Index k = 0; k < chain.size(); ++k) jacobian.col(k) *= chain[k];
  return jacobian.allFinite();
}

}  // namespace Tarvik
