#include "SweepCases.h"

#include <utility>

namespace bench {

namespace {

PriceCase vanilla(const char* label, const HestonSet& m, bool isPut, double strike,
                  std::vector<std::vector<PeerGrid>> families = {}) {
  PriceCase c;
  c.contract = {label, Kind::vanilla, m, isPut, strike, 0, 0, 0};
  c.sideBySide = !families.empty();
  c.peerFamilies = std::move(families);
  return c;
}

}  // namespace

std::vector<PriceCase> sweepCases() {
  // {label, S, r, q, T, κ, θ, σ, ρ, v0}; maturities whole days in Actual/360.
  return {
      vanilla("ordinary 1-year call", {"", 100, 0.05, 0, 1, 2, 0.04, 0.3, -0.7, 0.04}, false, 100,
              {peerFamily(12.5, 50, 12.5, 6, true), peerFamily(12.5, 100, 25, 5, true)}),
      vanilla("3-year put σ 1.2, 2κθ/σ² 0.06", {"", 100, 0.05, 0.02, 3, 0.5, 0.09, 1.2, -0.6, 0.05}, true, 100,
              {peerFamily(25, 200, 100, 5, false), peerFamily(50, 200, 50, 4, true)}),
      vanilla("5-year call σ 1, ρ −0.8", {"", 100, 0.03, 0, 5, 1.5, 0.06, 1.0, -0.8, 0.06}, false, 100,
              {peerFamily(25, 100, 50, 5, true), peerFamily(50, 200, 50, 4, false)}),
      vanilla("10-year call", {"", 100, 0.03, 0.01, 10, 1, 0.05, 0.5, -0.6, 0.05}, false, 100,
              {peerFamily(25, 100, 25, 6, true), peerFamily(50, 200, 50, 4, false)}),
      vanilla("1-year put σ 1.5, ρ −0.95, v0 ≪ θ", {"", 100, 0.02, 0, 1, 3, 0.16, 1.5, -0.95, 0.01}, true, 100,
              {peerFamily(25, 200, 100, 5, false), peerFamily(50, 200, 100, 4, true)}),
      vanilla("5-year call κT 25, v0 ≫ θ", {"", 100, 0.02, 0, 5, 5, 0.02, 0.5, -0.6, 0.3}, false, 100,
              {peerFamily(25, 100, 50, 4, true)}),
      vanilla("T 0.1 K 90 put", {"", 100, 0.02, 0, 0.1, 3, 0.04, 0.8, -0.8, 0.09}, true, 90),
      vanilla("S 50 K 55 v0 0.01 θ 0.09", {"", 50, 0.03, 0.01, 0.25, 1, 0.09, 0.4, -0.5, 0.01}, false, 55),
      vanilla("S 250 K 175 put σ 1", {"", 250, 0.05, 0.02, 0.5, 2, 0.04, 1.0, -0.9, 0.16}, true, 175),
      vanilla("K 130 call ρ +0.3", {"", 100, 0.03, 0, 1, 1.5, 0.16, 0.6, 0.3, 0.04}, false, 130),
      vanilla("v0 0.25 θ 0.02 K 80 put", {"", 100, 0.01, 0, 2, 4, 0.02, 0.7, -0.6, 0.25}, true, 80),
      vanilla("T 5 ρ −0.95 K 120", {"", 100, 0.02, 0, 5, 0.5, 0.1, 0.5, -0.95, 0.02}, false, 120),
      vanilla("T 10 K 70 put", {"", 100, 0.03, 0.01, 10, 1, 0.05, 0.3, -0.3, 0.05}, true, 70),
      vanilla("S 20 K 26 σ 1.5 ρ +0.5", {"", 20, 0.01, 0, 1, 2, 0.25, 1.5, 0.5, 0.01}, false, 26),
      vanilla("σ 1.5 v0 θ 0.25 put", {"", 100, 0.05, 0.05, 0.5, 5, 0.25, 1.5, -0.5, 0.25}, true, 100),
      vanilla("T 7 θ 0.01 v0 0.09", {"", 100, 0.02, 0.01, 7, 0.3, 0.01, 0.2, -0.5, 0.09}, false, 100),
      vanilla("S 80 K 96 put ρ −0.85", {"", 80, 0.04, 0.02, 1.5, 2.5, 0.05, 0.9, -0.85, 0.12}, true, 96),
      vanilla("S 40 K 30 T 4 ρ +0.1", {"", 40, 0.06, 0, 4, 1, 0.04, 0.4, 0.1, 0.2}, false, 30),
      vanilla("q above r K 95 put κ 6", {"", 100, 0.03, 0.05, 0.25, 6, 0.02, 0.3, -0.2, 0.15}, true, 95),
  };
}

}  // namespace bench
