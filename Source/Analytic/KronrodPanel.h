#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace Tarvik {

// The Gauss-Kronrod rules of the Fourier integrals: one panel's 2n + 1
// Kronrod nodes hold the n Gauss nodes, so the difference of the two sums is
// the panel's error estimate at no extra evaluation. 30/61 by default; the
// single price also takes 20/41 (HestonSlice.h).
constexpr int kronrodPanelNodes = 61;
constexpr int kronrodSmallPanelNodes = 41;

// Kronrod abscissae on [0, 1] (the non-negative half) with their weights, and
// the Gauss weight of those that are Gauss nodes (0 for the others).
template <int N>
struct KronrodRule {
  std::array<double, (N + 1) / 2> abscissa{}, kronrod{}, gauss{};
};

// Defined for N = 41 and 61.
template <int N>
const KronrodRule<N>& kronrodRule();

// Places the N-point rule's nodes on [lo, hi] in the order centre, then each
// abscissa's left and right point: nodes[i] = make(point, Kronrod weight,
// Gauss weight) for i < N.
template <int N, class Node, class Make>
void placeKronrodNodesOf(Node* nodes, double lo, double hi, Make&& make) {
  const KronrodRule<N>& r = kronrodRule<N>();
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

// QUADPACK's estimate of a panel's error: |K - G| scaled by the spread of
// the integrand about its mean (the sum of w·|f - mean| over the Kronrod nodes).
inline double kronrodPanelError(double kronrod, double gauss, double spread) {
  double error = std::fabs(kronrod - gauss);
  if (spread > 0.0 && error > 0.0) error = spread * std::min(1.0, std::pow(200.0 * error / spread, 1.5));
  return error;
}

template <class Node, class Make>
void placeKronrodNodes(std::array<Node, kronrodPanelNodes>& nodes, double lo, double hi, Make&& make) {
  placeKronrodNodesOf<kronrodPanelNodes>(nodes.data(), lo, hi, make);
}

}  // namespace Tarvik
