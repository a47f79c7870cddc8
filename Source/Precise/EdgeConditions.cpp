#include "Precise/EdgeConditions.h"

#include <algorithm>
#include <cmath>

#include "Precise/FarField.h"
#include "products/BarrierSides.h"
#include "products/DoubleBarrier.h"
#include "products/HestonParams.h"
#include "products/Product.h"

namespace Tarvik {

namespace {

// A log-spot edge without a barrier, far from the money: the vanilla's far-field
// value (a single knock-out is hardly ever knocked out from there), at least the
// payoff for an American, and the discount factor for a no-touch.
double freeEdgeValue(const Product& product, const HestonParams& params, bool put, double variance, double logSpot,
                     double tau) {
  if (kindOf(product) == ProductKind::noTouch) {
    return std::exp(-params.rate * tau);
  }
  const double far = farFieldValue(params, product.strike, put, variance, logSpot, tau).value;
  if (kindOf(product) == ProductKind::american) {
    return std::max(far, product.payoff(std::exp(logSpot)));
  }
  return far;
}

}  // namespace

EdgeConditions::EdgeConditions(const Product& product_, const HestonParams& params_, const SpatialSystem& system_,
                               const SchemeOptions& options)
    : product(&product_),
      params(&params_),
      system(&system_),
      vanilla(hasVanillaEdges(product_)),
      farFieldFlux(options.topFarFieldFlux) {
  for (const std::size_t k : {std::size_t{0}, system_.nx - 1}) {
    for (std::size_t j = 0; j < system_.nv; ++j) {
      nodes.push_back(static_cast<int>(system_.index(j, k)));
    }
  }
}

void EdgeConditions::fixedValues(double tau, std::vector<double>& values) const {
  values.resize(nodes.size());
  const BarrierSides sides = barrierSides(*product);
  const bool put = optionTypeOf(*product) == OptionType::put;
  std::size_t i = 0;
  for (const std::size_t k : {std::size_t{0}, system->nx - 1}) {
    const bool barrier = k == 0 ? sides.lower : sides.upper;
    for (std::size_t j = 0; j < system->nv; ++j) {
      values[i++] = barrier ? static_cast<const DoubleBarrier*>(product)->rebate
                            : freeEdgeValue(*product, *params, put, system->variance[j], system->logSpot[k], tau);
    }
  }
}

void EdgeConditions::loadTerms(double tau, std::vector<double>& terms) const {
  terms.clear();
  if (!vanilla || !farFieldFlux) {
    return;
  }
  const double vTop = system->variance[system->nv - 1];
  terms.resize(system->nx);
  for (std::size_t k = 1; k + 1 < system->nx; ++k) {
    terms[k] = farFieldVarianceDerivative(*params, product->strike, vTop, system->logSpot[k], tau);
  }
}

void EdgeConditions::addLoad(const std::vector<double>& terms, double weight, Eigen::VectorXd& rhs) const {
  if (terms.empty()) {
    return;
  }
  const std::size_t top = system->nv - 1;
  const double factor = weight * 0.5 * params->sigma * params->sigma * system->variance[top];
  for (std::size_t k = 1; k + 1 < system->nx; ++k) {
    rhs[static_cast<Eigen::Index>(system->index(top, k))] += factor * terms[k] * system->topEdgeLength[k];
  }
}

}  // namespace Tarvik
