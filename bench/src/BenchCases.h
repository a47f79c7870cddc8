#pragma once

#include <string>
#include <vector>

namespace bench {

struct HestonSet {
  std::string label;
  double spot, rate, dividend, maturity, kappa, theta, sigma, rho, v0;
};

// A knock-out with one barrier 0 has the other alone.
enum class Kind { vanilla, american, knockOut, noTouch };

// The worksheet's name of the product.
inline const char* productName(Kind kind) {
  switch (kind) {
    case Kind::vanilla:
      return "Vanilla";
    case Kind::american:
      return "American";
    case Kind::knockOut:
      return "Barrier";
    case Kind::noTouch:
      return "DNT";
  }
  return "";
}

struct BenchCase {
  std::string label;
  Kind kind;
  HestonSet model;
  bool isPut;
  double strike, lower, upper, rebate;
};

// Our grid: variance intervals, log-spot intervals, time steps.
struct OurGrid {
  int variance, logSpot, time;
};

// QuantLib's grid: log-spot points, variance points, time steps.
struct PeerGrid {
  int x, v, t;
};

std::vector<BenchCase> benchCases();
std::vector<OurGrid> ourLadder(bool quick);
std::vector<PeerGrid> peerLadder(bool quick);

const char* kindName(Kind kind);

}  // namespace bench
