#pragma once

#include <cstddef>
#include <cstdint>

#include "FEM/ElementMatrices.h"
#include "FEM/Mesh.h"
#include "products/HestonParams.h"

namespace Tarvik {

// The assembly loop shared by the pricing schemes: for every element, in mesh
// order, and every pair (i, j) of its nodes, calls
// entry(row, column, mass, stiffness) with the global indices of the pair and
// the element's mass and stiffness entries. Each scheme forms its own global
// matrices from these.
template <class Entry>
void forEachElementEntry(const HestonParams& params, const Mesh& mesh, Entry&& entry) {
  const auto elementCount = static_cast<std::int32_t>(mesh.elements.size());
  for (std::int32_t e = 0; e < elementCount; ++e) {
    const MatrixPtr K = elementStiffness(params, mesh, e);
    const MatrixPtr M = elementMass(mesh, e);
    const MeshElement& element = mesh.elements[static_cast<std::size_t>(e)];
    for (std::size_t i = 0; i < 3; ++i) {
      const auto row = static_cast<std::size_t>(element.nodes[i]->index);
      for (std::size_t j = 0; j < 3; ++j) {
        const auto column = static_cast<std::size_t>(element.nodes[j]->index);
        entry(row, column, (*M)(i, j), (*K)(i, j));
      }
    }
  }
}

}  // namespace Tarvik
