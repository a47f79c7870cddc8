/*
 * Turns one mesh triangle into two 3x3 matrices, using the gradients and absDetJ stored with the
 * element and the reference integrals stored with the mesh.
 */
#include "FEM/ElementMatrices.h"

#include <cstddef>

namespace Tarvik {

// The operation order below is fixed: the assembled matrices depend on it bit for bit.
MatrixPtr elementStiffness(const HestonParams& params, const Mesh& mesh, std::int32_t e) {
  const MeshElement& element = mesh.elements[static_cast<std::size_t>(e)];
  const double meanVariance =
      (element.nodes[0]->variance + element.nodes[1]->variance + element.nodes[2]->variance) / 3.0;

  MatrixPtr a = (0.5 * meanVariance) * params.diffusion;

  MatrixPtr b = makeMatrix(1, 2);
  (*b)(0, 0) = 0.5 * params.sigma * params.sigma - (params.theta - meanVariance) * params.kappa;
  (*b)(0, 1) = (params.rho * params.sigma + meanVariance) * 0.5 - (params.rate - params.dividend);

  // refLoad is 3x1 and b is 1x2, so p is 3x2 like q; one multiplication by the 2x3 gradient then
  // serves convection and diffusion together.
  MatrixPtr p = mesh.refLoad * b;
  MatrixPtr q = transpose(element.gradient) * a;
  MatrixPtr r = q + p;
  MatrixPtr s = r * element.gradient;
  return element.absDetJ * s;
}

MatrixPtr elementMass(const Mesh& mesh, std::int32_t e) {
  return mesh.elements[static_cast<std::size_t>(e)].absDetJ * mesh.refMass;
}

}  // namespace Tarvik
