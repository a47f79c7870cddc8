#pragma once

#include <array>
#include <cstddef>

namespace Tarvik {

// The Gauss-Kronrod 30/61 rule of the Fourier integrals: one panel's 61
// Kronrod nodes hold the 30 Gauss nodes, so the difference of the two sums is
// the panel's error estimate at no extra evaluation.
constexpr int kronrodPanelNodes = 61;

// Kronrod abscissae on [0, 1] (the non-negative half) with their weights, and
// the Gauss weight of those that are Gauss nodes (0 for the others).
struct KronrodRule {
  std::array<double, (kronrodPanelNodes + 1) / 2> abscissa{}, kronrod{}, gauss{};
};

const KronrodRule& kronrodRule();

// Places the rule's nodes on [lo, hi] in the order centre, then each abscissa's
// left and right point: nodes[i] = make(point, Kronrod weight, Gauss weight).
template <class Node, class Make>
void placeKronrodNodes(std::array<Node, kronrodPanelNodes>& nodes, double lo, double hi, Make&& make) {
  const KronrodRule& r = kronrodRule();
  const double centre = 0.5 * (lo + hi);
  const double halfWidth = 0.5 * (hi - lo);
  nodes[0] = make(centre, halfWidth * r.kronrod[0], halfWidth * r.gauss[0]);
  for (std::size_t i = 1; i < r.abscissa.size(); ++i) {
    const double kw = halfWidth * r.kronrod[i];
    const double gw = halfWidth * r.gauss[i];
    nodes[2 * i - 1] = make(centre - halfWidth * r.abscissa[i], kw, gw);
    nodes[2 * i] = make(centre + halfWidth * r.abscissa[i], kw, gw);
  }
}

}  // namespace Tarvik
