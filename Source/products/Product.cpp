/*
 * Stores each payoff at its node's own index, so the vector must cover the largest index.
 */
#include "products/Product.h"

#include <cmath>
#include <cstddef>

#include "FEM/Mesh.h"

namespace Tarvik {

void Product::fillPayoff(const VectorPtr& values, const Mesh& mesh) const {
  for (const MeshNode& node : mesh.nodes) {
    (*values)[static_cast<std::size_t>(node.index)] = payoff(std::exp(node.logSpot));
  }
}

}  // namespace Tarvik
