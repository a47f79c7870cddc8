#include "BenchCases.h"

namespace bench {

std::vector<BenchCase> benchCases() {
  // Maturities are whole numbers of days in Actual/360, so both pricers see the same T.
  const HestonSet atm{"atm", 100, 0.05, 0.0, 1.0, 2.0, 0.04, 0.3, -0.7, 0.04};
  const HestonSet skew{"skew", 100, 0.03, 0.0, 1.0, 3.0, 0.06, 0.5, -0.9, 0.06};
  const HestonSet shortDiv{"short-div", 100, 0.04, 0.03, 0.25, 2.0, 0.04, 0.4, -0.6, 0.05};
  // 2·kappa·theta = 0.08 < sigma² = 0.64.
  const HestonSet feller{"feller-low-v0", 100, 0.02, 0.0, 1.0, 1.0, 0.04, 0.8, -0.5, 0.01};
  const HestonSet barrier{"barrier", 100, 0.03, 0.0, 0.5, 2.0, 0.04, 0.3, -0.5, 0.04};

  std::vector<BenchCase> cases;
  for (const HestonSet& m : {atm, skew, shortDiv, feller}) {
    const double strike = m.label == "skew" ? 110 : 100;
    cases.push_back({m.label + " call K" + std::to_string(static_cast<int>(strike)), Kind::vanilla, m, false,
                     strike, 0, 0, 0});
    cases.push_back({m.label + " put K" + std::to_string(static_cast<int>(strike)), Kind::vanilla, m, true, strike,
                     0, 0, 0});
  }
  cases.push_back({"DKO call K100 80/125", Kind::knockOut, barrier, false, 100, 80, 125, 0});
  cases.push_back({"DKO call K100 80/125 rebate 1", Kind::knockOut, barrier, false, 100, 80, 125, 1});
  cases.push_back({"DNT 80/125", Kind::noTouch, barrier, false, 100, 80, 125, 0});
  return cases;
}

std::vector<OurGrid> ourLadder(bool quick) {
  // Steps of about √2 in every direction; (40, 120, 100) is the default pricing,
  // and (40, 120, 100) → (80, 240, 200) is an exact halving for the extrapolation.
  if (quick) {
    return {{10, 30, 25}, {20, 60, 50}, {40, 120, 100}};
  }
  return {{10, 30, 25}, {14, 42, 35}, {20, 60, 50}, {28, 84, 70}, {40, 120, 100}, {56, 168, 140}, {80, 240, 200}};
}

std::vector<PeerGrid> peerLadder(bool quick) {
  if (quick) {
    return {{25, 13, 13}, {50, 25, 25}, {100, 50, 50}};
  }
  return {{25, 13, 13},   {35, 18, 18},   {50, 25, 25},    {71, 36, 36},   {100, 50, 50},
          {141, 71, 71}, {200, 100, 100}, {283, 141, 141}, {400, 200, 200}};
}

const char* kindName(Kind kind) {
  switch (kind) {
    case Kind::vanilla:
      return "vanilla";
    case Kind::american:
      return "American";
    case Kind::knockOut:
      return "double knock-out";
    case Kind::noTouch:
      return "double no-touch";
  }
  return "";
}

}  // namespace bench
