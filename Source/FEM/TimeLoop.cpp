#include "FEM/TimeLoop.h"

#include "products/HestonParams.h"
#include "products/Product.h"

namespace Tarvik {

VectorPtr eulerStep(const ReferenceMatrices& global, const Product& product, const HestonParams& params,
                    const Mesh& mesh, const VectorPtr& U, double t) {
  const VectorPtr g = product.boundaryLoad(mesh, params, t);
  VectorPtr b = global.rhsEuler.multiply(U) + g;
  product.setDirichletValues(b, mesh, params, t);
  return global.lhsEuler.gmres(U, b, 100, 1e-8, 10);
}

VectorPtr crankNicolsonStep(const ReferenceMatrices& global, const Product& product, const HestonParams& params,
                            const Mesh& mesh, const VectorPtr& U, double t, double tOld, std::int32_t solver) {
  const VectorPtr gNew = 0.5 * product.boundaryLoad(mesh, params, t);
  const VectorPtr gOld = -0.5 * product.boundaryLoad(mesh, params, tOld);
  VectorPtr b = (global.rhsCrank.multiply(U) - gOld) + gNew;
  product.setDirichletValues(b, mesh, params, t);
  if (solver == 0) {
    // The split sums change only the order of additions. The Euler steps keep
    // the library's: they are shared by every solver, and the others turn
    // the last bits of their start vector into differences at their
    // stopping tolerance.
    return global.lhsCrank.gmres(U, b, 100, 1e-8, 10, SumOrder::split);
  }
  if (solver == 1) {
    return global.lhsCrank.gslGmres(U, b, 1e-8);
  }
  return global.lhsCrank.cgs(U, b, 2000, 1e-8);
}

VectorPtr stepBackToToday(const ReferenceMatrices& global, const Product& product, const HestonParams& params,
                          const Mesh& mesh, VectorPtr U, const Vector& timeGrid, std::int32_t timeSteps,
                          std::int32_t solver) {
  const std::int32_t Nt = timeSteps;
  for (std::int32_t k = Nt - 1; k >= 0; --k) {
    const double t = timeGrid[static_cast<std::size_t>(k)];
    if ((Nt + 1) - k <= 4) {
      U = eulerStep(global, product, params, mesh, U, t);
    } else {
      const double tOld = timeGrid[static_cast<std::size_t>(k) + 1];
      U = crankNicolsonStep(global, product, params, mesh, U, t, tOld, solver);
    }
  }
  return U;
}

}  // namespace Tarvik
