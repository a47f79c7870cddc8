#include "PriceCases.h"

#include <cmath>
#include <utility>

namespace bench {

namespace {

BenchCase vanilla(const std::string& label, const HestonSet& m, bool isPut, double strike) {
  return {label, Kind::vanilla, m, isPut, strike, 0, 0, 0};
}

}  // namespace

PeerGrid peerGrid(int t, int x, int v) { return {x, v, t}; }

std::vector<PeerGrid> peerFamily(double t, double x, double v, int n, bool refineTime) {
  std::vector<PeerGrid> grids;
  for (int k = 0; k < n; ++k) {
    const double f = std::pow(std::sqrt(2.0), k);
    grids.push_back(peerGrid(static_cast<int>(std::lround(refineTime ? t * f : t)),
                             static_cast<int>(std::lround(x * f)), static_cast<int>(std::lround(v * f))));
  }
  return grids;
}

std::vector<PriceCase> priceCases(bool quick) {
  // Maturities are whole numbers of days in Actual/360, so both pricers see the same T.
  const HestonSet standard{"standard", 100, 0.05, 0.0, 1.0, 2.0, 0.04, 0.3, -0.7, 0.04};
  const HestonSet lewis{"lewis", 100, 0.01, 0.02, 1.0, 4.0, 0.25, 1.0, -0.5, 0.04};
  // 2κθ = 0.09 against σ² = 1.44: the variance spends long near zero.
  const HestonSet longDated{"long-dated", 100, 0.05, 0.02, 3.0, 0.5, 0.09, 1.2, -0.6, 0.05};
  // Vol of variance 1e-4 and v0 = θ: Black-Scholes at volatility 0.2. With ρ = 0,
  // since the first correction is of order ρσ (at ρ = −0.7 the vanilla moves by
  // up to 2.6e-4), and the next of order σ².
  const HestonSet flat{"bs-limit", 100, 0.05, 0.0, 1.0, 2.0, 0.04, 1e-4, 0.0, 0.04};
  const HestonSet skew{"skew", 100, 0.03, 0.0, 1.0, 3.0, 0.06, 0.5, -0.9, 0.06};
  const HestonSet shortDiv{"short-div", 100, 0.04, 0.03, 0.25, 2.0, 0.04, 0.4, -0.6, 0.05};
  const HestonSet halfYear{"half-year", 100, 0.03, 0.01, 0.5, 1.5, 0.05, 0.5, -0.6, 0.05};

  const int n = quick ? 5 : 7;
  // Vanilla grids: x = 4v = 4t, and the same with half the time steps.
  const std::vector<std::vector<PeerGrid>> vanillaFamilies = {peerFamily(12.5, 50, 12.5, n), peerFamily(12.5, 100, 25, n - 2)};
  // The long-dated case needs many more spot and variance points than time steps.
  const std::vector<std::vector<PeerGrid>> longFamilies =
      quick ? std::vector<std::vector<PeerGrid>>{peerFamily(25, 400, 200, 3, false)}
            : std::vector<std::vector<PeerGrid>>{peerFamily(50, 200, 50, 4), peerFamily(25, 400, 200, 4, false)};
  // Barrier grids t = x = 2v up to the practical grid (400, 400, 200), its last in full mode.
  const std::vector<std::vector<PeerGrid>> barrierFamilies = {peerFamily(50, 50, 25, quick ? 5 : 7)};

  std::vector<PriceCase> cases;
  auto add = [&](PriceCase c) { cases.push_back(std::move(c)); };

  PriceCase c;
  c.contract = vanilla("vanilla call K100", standard, false, 100);
  c.quoted = 10.394218565150;
  c.sideBySide = true;
  c.peerFamilies = vanillaFamilies;
  add(c);

  c = PriceCase{};
  c.contract = vanilla("Lewis call K100", lewis, false, 100);
  c.quoted = 16.070154917028834;
  c.sideBySide = true;
  c.peerFamilies = vanillaFamilies;
  add(c);

  c = PriceCase{};
  c.contract = vanilla("long-dated high-σ put K100", longDated, true, 100);
  c.quoted = 7.405240377475;
  c.sideBySide = true;
  c.peerFamilies = longFamilies;
  add(c);

  c = PriceCase{};
  c.contract = {"double knock-out call K100 80/120", Kind::knockOut, standard, false, 100, 80, 120, 0};
  c.reference = ReferenceKind::givenLimit;
  c.givenLimit = 1.86976;
  c.givenDigits = 5e-6;
  c.sideBySide = true;
  c.peerFamilies = barrierFamilies;
  c.practicalLast = !quick;
  add(c);

  c = PriceCase{};
  c.contract = {"double no-touch 80/120", Kind::noTouch, standard, false, 100, 80, 120, 0};
  c.reference = ReferenceKind::givenLimit;
  c.givenLimit = 0.35506;
  c.givenDigits = 5e-6;
  c.sideBySide = true;
  c.peerFamilies = barrierFamilies;
  c.practicalLast = !quick;
  add(c);

  c = PriceCase{};
  c.contract = {"BS-limit double knock-out call K100 80/120", Kind::knockOut, flat, false, 100, 80, 120, 0};
  c.reference = ReferenceKind::blackScholesAnalytic;
  c.sideBySide = true;
  c.peerFamilies = barrierFamilies;
  c.practicalLast = !quick;
  add(c);

  // A desk's range, for the error-estimate table only.
  c = PriceCase{};
  c.contract = vanilla("vanilla put K100", standard, true, 100);
  add(c);
  c.contract = vanilla("Lewis put K100", lewis, true, 100);
  add(c);
  c.contract = vanilla("skewed call K110 (ρ = −0.9)", skew, false, 110);
  add(c);
  c.contract = vanilla("half-year OTM call K120", halfYear, false, 120);
  add(c);
  c.contract = vanilla("short-dated ITM put K110 with dividend", shortDiv, true, 110);
  add(c);
  c.contract = {"BS-limit double knock-out put K100 80/120", Kind::knockOut, flat, true, 100, 80, 120, 0};
  c.reference = ReferenceKind::blackScholesAnalytic;
  add(c);
  c.contract = {"BS-limit double no-touch 85/115", Kind::noTouch, flat, false, 100, 85, 115, 0};
  add(c);
  return cases;
}

}  // namespace bench
