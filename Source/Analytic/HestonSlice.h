#pragma once

#include "Analytic/HestonCharacteristic.h"
#include "Analytic/KronrodPanel.h"
#include "products/HestonParams.h"

#include <array>
#include <complex>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace Tarvik {

// Price, greeks and the quadrature's error estimate of one European option.
struct HestonAnalyticPrice {
  double price = 0.0;
  double delta = 0.0;  // ∂V/∂S
  double gamma = 0.0;  // ∂²V/∂S²
  double vega = 0.0;   // ∂V/∂√v0
  double theta = 0.0;  // ∂V/∂t: calendar time passing, the maturity shortening, all else fixed
  double error = 0.0;  // estimated absolute error of the price from the quadrature
};

// The semi-analytic Heston price of European options of one model and one
// maturity. Lewis's single integral over u ≥ 0 of the characteristic function on
// u - i/2, less that of Black-Scholes with the model's expected total variance
// w = θT + (v0 - θ)(1 - e^{-κT})/κ (a control variate priced in closed form):
//   V_otm = DF·√(FK)·[b(-|x|, √w) - (1/π)∫ Re(e^{iux}(ψ(u - i/2) - e^{-w(u²+1/4)/2}))/(u²+1/4) du],
// x = ln(F/K). The greeks are integrals of the same nodes with other weights.
// Quadrature: adaptive Gauss-Kronrod in t on [0, 1], u = -L·ln(1 - t) where
// the model's tail is steep (20/41 or 30/61 points by the tolerance), else
// u = L·t/(1 - t) with 30/61 (chooseRange), bisecting the panel of the largest error; the error
// of a panel is the difference of the two rules, scaled as QUADPACK does. The panels and their characteristic
// function values stay with the object, so every later strike reuses them and
// refines only where its own integrand needs it. Not for concurrent use by two
// threads (price refines the panels); one object per thread.
class HestonSlice {
 public:
  static constexpr int panelNodes = kronrodPanelNodes;

  // Throws std::runtime_error for a model outside its range: spot > 0, maturity
  // > 0, κ > 0, θ ≥ 0, σ ≥ 0, ρ in [-1, 1], v0 ≥ 0, rates finite. tolerance is
  // the quadrature's target relative to the out-of-the-money option's price;
  // the target is never below 1e-15·DF·√(FK) (absolute). After 200 bisections for
  // one strike the quadrature stops and the error estimate says what it reached.
  HestonSlice(const HestonParams& model, double maturity, double tolerance = 1e-13);

  // Throws std::runtime_error for a strike that is not a positive number.
  HestonAnalyticPrice price(double strike, bool isPut);

  // The figures a new slice of this model would give, bit for bit: from the
  // first panel, bisected as there, but each panel made once for all the
  // strikes priced so, and kept. Many strikes of one maturity then cost the
  // characteristic function of their panels' union. Leaves the panels of
  // price() as they were. The kept panels are shared with the slice's copies,
  // which may priceAsNew on other threads at the same time.
  HestonAnalyticPrice priceAsNew(double strike, bool isPut);

  // Characteristic-function evaluations so far (the cost).
  int evaluations() const { return evaluations_; }

 private:
  struct Node {
    double u, kronrodWeight, gaussWeight, jacobian;
    std::complex<double> price, slope, curvature, variance, time;  // per unit of e^{iux}
  };
  struct Panel {
    double lo, hi;
    int count;  // nodes used: the rule's
    std::array<Node, panelNodes> nodes;
  };
  struct PanelSums {
    double kronrod[5];
    double error, floor;
  };

  using PanelPtr = std::shared_ptr<const Panel>;

  const Panel* makePanel(double lo, double hi);
  Node makeNode(double t, double kronrodWeight, double gaussWeight);
  PanelSums sums(const Panel& panel, double x) const;
  void chooseRange();
  void piecewiseVariance();
  HestonAnalyticPrice noVariance(double strike, bool isPut) const;

  HestonParams model_;
  HestonCfModel cf_;
  double maturity_, tolerance_;
  double variance_;        // w, the control variate's total variance
  double length_ = 1.0;    // L of the map of t to u
  bool logMap_ = false;    // u = -L·ln(1 - t), else u = L·t/(1 - t)
  bool jumps_ = false;             // Bates's jumps (λ > 0)
  std::vector<HestonCfPiece> pieces_;  // piecewise κ, θ, σ, ρ up to maturity; empty: constant
  double jumpCompensator_ = 0.0;   // E[e^J] - 1 = e^{ν+δ²/2} - 1
  int ruleNodes_ = kronrodPanelNodes;  // the panels' rule: 41 or 61 points
  double varianceByV0_;    // ∂w/∂v0
  double varianceByT_;     // ∂w/∂T
  // The panels summed, held by owned_ or the kept ones (shared with copies: a
  // panel never changes once made); plain pointers, so that threads pricing
  // on copies do not contend for the shared counts.
  std::vector<const Panel*> panels_;
  std::vector<PanelPtr> owned_;          // made by price() and the constructor
  const Panel* first_ = nullptr;         // the new slice's single panel
  std::vector<const Panel*> replay_;     // priceAsNew's panels, kept between calls for their room
  bool keeping_ = false;          // makePanel looks in kept_ first
  struct KeptPanels {
    std::mutex mutex;
    std::map<std::pair<double, double>, PanelPtr> byEnds;  // (lo, hi)
  };
  std::shared_ptr<KeptPanels> kept_ = std::make_shared<KeptPanels>();  // for priceAsNew
  std::map<std::pair<double, double>, PanelPtr> seen_;  // those of kept_ this object used: no lock
  int evaluations_ = 0;
};

}  // namespace Tarvik
