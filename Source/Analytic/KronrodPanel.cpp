/*
 * Copies Boost's Gauss-Kronrod tables into one shared rule per N, pairing Gauss weights with their
 * Kronrod nodes.
 */
#include "Analytic/KronrodPanel.h"

#include <boost/math/quadrature/gauss.hpp>
#include <boost/math/quadrature/gauss_kronrod.hpp>

#include <cmath>

namespace Tarvik {

namespace {

template <int N>
KronrodRule<N> makeRule() {
  KronrodRule<N> out;
  const auto& xk = boost::math::quadrature::gauss_kronrod<double, N>::abscissa();
  const auto& wk = boost::math::quadrature::gauss_kronrod<double, N>::weights();
  const auto& xg = boost::math::quadrature::gauss<double, (N - 1) / 2>::abscissa();
  const auto& wg = boost::math::quadrature::gauss<double, (N - 1) / 2>::weights();
  for (std::size_t i = 0; i < out.abscissa.size(); ++i) {
    out.abscissa[i] = xk[i];
    out.kronrod[i] = wk[i];
    for (std::size_t j = 0; j < xg.size(); ++j) {
      // Matched by position, not index; unmatched nodes keep weight 0, as the centre does for the
      // even Gauss orders 30 and 20.
      if (std::fabs(xg[j] - xk[i]) < 1e-14) out.gauss[i] = wg[j];
    }
  }
  return out;
}

}  // namespace

template <int N>
const KronrodRule<N>& kronrodRule() {
  // Built once, on the first call, even with concurrent callers.
  static const KronrodRule<N> r = makeRule<N>();
  return r;
}

// The template body is visible only here: another N needs its own instantiation to link.
template const KronrodRule<kronrodPanelNodes>& kronrodRule<kronrodPanelNodes>();
template const KronrodRule<kronrodSmallPanelNodes>& kronrodRule<kronrodSmallPanelNodes>();

}  // namespace Tarvik
