#include "FEM/TimeLoop.h"

#include <cmath>
#include <string>

#include "VecMat/ErrorText.h"
#include "VecMat/NumberText.h"
#include "products/HestonParams.h"
#include "products/Product.h"

namespace Tarvik {

void StalledSteps::charge(const GmresReport& report, StepNumber number) {
  // A residual that is not finite comes from values that overflowed: the
  // request's check of the table names that failure.
  if (report.converged || !std::isfinite(report.relativeResidual)) {
    return;
  }
  residualSum += report.relativeResidual;
  if (!(residualSum <= maxResidualSum)) {
    raiseError("GMRES not converged at time step " + std::to_string(number.step) + " of " +
               std::to_string(number.steps) + ": relative residual " + numberText(report.relativeResidual) +
               ", the steps that stopped short add up to " + numberText(residualSum) + ", at most " +
               numberText(maxResidualSum) + " allowed; use more time steps, or solver 1 or 2");
  }
}

VectorPtr eulerStep(const ReferenceMatrices& global, const Product& product, const HestonParams& params,
                    const Mesh& mesh, const VectorPtr& U, double t, StepNumber number, StalledSteps& stalls) {
  const VectorPtr g = product.boundaryLoad(mesh, params, t);
  VectorPtr b = global.rhsEuler.multiply(U) + g;
  product.setDirichletValues(b, mesh, params, t);
  GmresReport report;
  VectorPtr next = global.lhsEuler.gmres(U, b, 100, 1e-8, 10, SumOrder::library, &report);
  stalls.charge(report, number);
  return next;
}

VectorPtr crankNicolsonStep(const ReferenceMatrices& global, const Product& product, const HestonParams& params,
                            const Mesh& mesh, const VectorPtr& U, double t, double tOld, std::int32_t solver,
                            StepNumber number, StalledSteps& stalls) {
  const VectorPtr gNew = 0.5 * product.boundaryLoad(mesh, params, t);
  const VectorPtr gOld = -0.5 * product.boundaryLoad(mesh, params, tOld);
  VectorPtr b = (global.rhsCrank.multiply(U) - gOld) + gNew;
  product.setDirichletValues(b, mesh, params, t);
  if (solver == 0) {
    // The split sums change only the order of additions. The Euler steps keep
    // the library's: they are shared by every solver, and the others turn
    // the last bits of their start vector into differences at their
    // stopping tolerance.
    GmresReport report;
    VectorPtr next = global.lhsCrank.gmres(U, b, 100, 1e-8, 10, SumOrder::split, &report);
    stalls.charge(report, number);
    return next;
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
  StalledSteps stalls;
  for (std::int32_t k = Nt - 1; k >= 0; --k) {
    const double t = timeGrid[static_cast<std::size_t>(k)];
    if ((Nt + 1) - k <= 4) {
      U = eulerStep(global, product, params, mesh, U, t, {Nt - k, Nt}, stalls);
    } else {
      const double tOld = timeGrid[static_cast<std::size_t>(k) + 1];
      U = crankNicolsonStep(global, product, params, mesh, U, t, tOld, solver, {Nt - k, Nt}, stalls);
    }
  }
  return U;
}

}  // namespace Tarvik
