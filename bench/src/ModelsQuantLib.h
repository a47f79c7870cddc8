#pragma once

#include <vector>

#include "BenchCases.h"

namespace bench {

// Bates's lognormal jumps: intensity a year, the log-jump's mean and volatility.
struct JumpSet {
  double intensity = 0, mean = 0, vol = 0;
};

// How QuantLib's semi-analytic engines integrate: adaptive Gauss-Lobatto at a
// relative tolerance (with at most a million evaluations), or Gauss-Laguerre of
// an order (the engines' default is 144).
struct Quadrature {
  bool lobatto = true;
  double relativeTolerance = 1e-10;
  int laguerreOrder = 144;
};

struct PeerValue {
  double price = 0;
  double seconds = 0;  // per price
  int runs = 0;
};

// BatesEngine on a European; the maturity a whole number of days in Actual/360.
PeerValue batesEuropean(const HestonSet& m, const JumpSet& j, bool isPut, double strike, const Quadrature& q,
                        double budget);

// AnalyticPTDHestonEngine: pieces end at breaks (one fewer than the values),
// the last value held beyond; the maturity in days, Actual/365 Fixed.
struct PiecewiseSet {
  double spot = 100, rate = 0, dividend = 0, v0 = 0.1;
  int days = 396;
  std::vector<double> breaks, kappa, theta, sigma, rho;
};
PeerValue piecewiseEuropean(const PiecewiseSet& m, bool isPut, double strike, const Quadrature& q, double budget);

// FdBatesVanillaEngine on (tGrid, xGrid, vGrid), Hundsdorfer ADI, no damping
// steps; American or European exercise, maturity in Actual/360 days.
PeerValue fdBates(const HestonSet& m, const JumpSet& j, bool american, bool isPut, double strike, const PeerGrid& g,
                  double budget, int maxRuns);

// QuantLib's own Bates solver (FdmBatesSolver, Hundsdorfer ADI) on a mesher of
// our choosing: log-spot from sLow to sHigh, concentrated at the strike,
// QuantLib's variance mesher, and the jump integral's Gauss-Hermite order
// (FdBatesVanillaEngine fixes it at 12).
PeerValue fdBatesSolver(const HestonSet& m, const JumpSet& j, bool american, bool isPut, double strike,
                        const PeerGrid& g, int integralOrder, double sLow, double sHigh);

}  // namespace bench
