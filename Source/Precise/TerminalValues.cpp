#include "Precise/TerminalValues.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "products/Product.h"

namespace Tarvik {

namespace {

// Integral of the vanilla payoff over log-spot from a to b.
double payoffIntegral(bool put, double strike, double a, double b) {
  const double xK = std::log(strike);
  if (!put) {
    const double c = std::max(a, xK);
    return c >= b ? 0.0 : (std::exp(b) - std::exp(c)) - strike * (b - c);
  }
  const double c = std::min(b, xK);
  return c <= a ? 0.0 : strike * (c - a) - (std::exp(c) - std::exp(a));
}

// Integral of the in-the-money branch, ±(exp(x) - K), from a to b.
double branchIntegral(bool put, double strike, double a, double b) {
  const double value = (std::exp(b) - std::exp(a)) - strike * (b - a);
  return put ? -value : value;
}

}  // namespace

Eigen::VectorXd terminalValues(const Product& product, const SpatialSystem& system, const SchemeOptions& options) {
  const std::size_t nx = system.nx;
  const std::vector<double>& x = system.logSpot;
  const bool put = optionTypeOf(product) == OptionType::put;
  const double xK = std::log(product.strike);
  const ProductKind kind = kindOf(product);
  std::vector<double> row(nx);
  for (std::size_t k = 0; k < nx; ++k) {
    if (kind == ProductKind::noTouch) {
      row[k] = 1.0;
      continue;
    }
    row[k] = product.payoff(std::exp(x[k]));
    const double a = k == 0 ? x[0] : 0.5 * (x[k - 1] + x[k]);
    const double b = k + 1 == nx ? x[nx - 1] : 0.5 * (x[k] + x[k + 1]);
    if (options.averagedPayoff && a < xK && xK < b && x[k] != xK) {
      // The branch through the node is the payoff itself on the node's side of
      // the strike (intrinsic value there), 0 on the other.
      const bool nodeInTheMoney = put ? x[k] < xK : x[k] > xK;
      const double integral = payoffIntegral(put, product.strike, a, b);
      const double branch = nodeInTheMoney ? branchIntegral(put, product.strike, a, b) : 0.0;
      row[k] += (integral - branch) / (b - a);
    }
  }
  Eigen::VectorXd u(static_cast<Eigen::Index>(system.nodeCount()));
  for (std::size_t k = 0; k < nx; ++k) {
    for (std::size_t j = 0; j < system.nv; ++j) {
      u[static_cast<Eigen::Index>(system.index(j, k))] = row[k];
    }
  }
  return u;
}

}  // namespace Tarvik
