#include "Precise/EdgeConditions.h"

#include "Precise/FarField.h"
#include "products/DoubleBarrier.h"
#include "products/HestonParams.h"
#include "products/Product.h"

namespace Tarvik {

EdgeConditions::EdgeConditions(const Product& product_, const HestonParams& params_, const SpatialSystem& system_,
                               const SchemeOptions& options)
    : product(&product_),
      params(&params_),
      system(&system_),
      vanilla(kindOf(product_) == ProductKind::vanilla),
      farFieldFlux(options.topFarFieldFlux) {
  for (const std::size_t k : {std::size_t{0}, system_.nx - 1}) {
    for (std::size_t j = 0; j < system_.nv; ++j) {
      nodes.push_back(static_cast<int>(system_.index(j, k)));
    }
  }
}

void EdgeConditions::fixedValues(double tau, std::vector<double>& values) const {
  values.resize(nodes.size());
  if (!vanilla) {
    const double rebate = static_cast<const DoubleBarrier*>(product)->rebate;
    for (double& v : values) {
      v = rebate;
    }
    return;
  }
  const bool put = optionTypeOf(*product) == OptionType::put;
  std::size_t i = 0;
  for (const std::size_t k : {std::size_t{0}, system->nx - 1}) {
    for (std::size_t j = 0; j < system->nv; ++j) {
      values[i++] = farFieldValue(*params, product->strike, put, system->variance[j], system->logSpot[k], tau).value;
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
