#pragma once

#include "Analytic/KronrodPanel.h"

#include <array>
#include <complex>
#include <vector>

namespace Tarvik {

// The least error each strike's normalised price is computed to.
inline constexpr double sliceAbsoluteTolerance = 1e-15;

// κ, θ, σ, ρ, v0: the five numbers a calibration fits, in this order everywhere.
using HestonNumbers = std::array<double, 5>;

// The normalised out-of-the-money price b = V/(DF·√(FK)) of one quote and its
// derivatives in the five model numbers.
struct SliceValue {
  double beta = 0.0;
  std::array<double, 5> gradient{};
  double error = 0.0;  // the quadrature's estimate of |b|'s error
};

// The quotes of one maturity (with its rate and dividend yield) priced
// together: one set of characteristic-function nodes serves every strike, and
// each node carries the function's derivatives, so the Jacobian costs no more
// evaluations than the prices. The integral is that of HestonSlice.h (Lewis's,
// less Black-Scholes with the expected total variance w), on Gauss-Kronrod 30/61
// panels in t with u = L·t/(1 - t), L = 8/√w, bisected until every strike's
// QUADPACK error estimate meets tolerance × its price (at least 1e-15).
class SurfaceSlice {
 public:
  SurfaceSlice(double spot, double maturity, double rate, double dividend, std::vector<double> strikes,
               double tolerance = 1e-12);

  // Every strike's value under the model (κ, θ > 0, σ > 0, |ρ| < 1, v0 > 0), in
  // the order of the strikes. evaluations() grows by the nodes this took.
  void evaluate(const HestonNumbers& model, std::vector<SliceValue>& out);

  double maturity() const { return maturity_; }
  // ln(F/K) of each strike.
  const std::vector<double>& logMoneyness() const { return x_; }
  int evaluations() const { return evaluations_; }

 private:
  static constexpr int panelNodes = kronrodPanelNodes;
  struct Node {
    double u, kronrodWeight, gaussWeight, weightOverJacobian, jacobian;  // jacobian: du/dt
    std::complex<double> price;                   // (ψ - ψ_BS)/a
    std::array<std::complex<double>, 5> slope;    // its derivatives
  };
  struct Panel {
    double lo, hi;
    std::array<Node, panelNodes> nodes;
  };
  struct StrikeSums {
    double price, error;
    std::array<double, 5> slope;
  };

  Panel makePanel(double lo, double hi, const HestonNumbers& model, const std::array<double, 5>& varianceSlope);
  StrikeSums sums(const Panel& panel, double x) const;

  double maturity_, tolerance_;
  std::vector<double> x_;
  double variance_ = 0.0, length_ = 1.0;
  int evaluations_ = 0;
};

}  // namespace Tarvik
