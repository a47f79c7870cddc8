#include "products/DoubleBarrier.h"

#include <cstddef>

#include "FEM/Mesh.h"
#include "products/DirichletRows.h"

namespace Tarvik {

std::int32_t DoubleBarrier::kind() const { return 1; }

// No clamp to [L, U]: the barrier-edge nodes sit at exp(ln L) and exp(ln U),
// which may lie a rounding error outside, and start with the vanilla payoff.
double DoubleBarrier::payoff(double spot) const { return EuropeanVanilla::payoff(spot); }

VectorPtr DoubleBarrier::boundaryLoad(const Mesh& mesh, const HestonParams& /*params*/, double /*t*/) const {
  VectorPtr load = makeVector(mesh.nodes.size());
  load->fill(0.0);
  return load;
}

void DoubleBarrier::setDirichletRows(SparseMatrix& A, const Mesh& mesh) const {
  setIdentityRows(A, mesh.minLogSpotEdge);
  setIdentityRows(A, mesh.maxLogSpotEdge);
}

// The rebate is paid undiscounted on reaching a barrier, so it does not depend on t.
void DoubleBarrier::setDirichletValues(VectorPtr& rhs, const Mesh& mesh, const HestonParams& /*params*/,
                                       double /*t*/) const {
  for (const NodeSet* edge : {&mesh.minLogSpotEdge, &mesh.maxLogSpotEdge}) {
    for (const MeshNode* node : *edge) {
      (*rhs)[static_cast<std::size_t>(node->index)] = rebate;
    }
  }
}

}  // namespace Tarvik
