// FemPricer::price: assembly, boundary conditions, the time loop and the result table.
#include <cmath>

#include "FEM/Assembly.h"
#include "FEM/FemPricer.h"
#include "FEM/Interpolation.h"
#include "Utility/StretchedGrid.h"
#include "VecMat/SparseMatrix.h"
#include "products/HestonParams.h"
#include "products/Product.h"

namespace Tarvik {

namespace {

// The four global matrices of the two time-stepping schemes.
struct GlobalMatrices {
  explicit GlobalMatrices(std::size_t n) : lhsEuler(n, n), rhsEuler(n, n), lhsCrank(n, n), rhsCrank(n, n) {}
  SparseMatrix lhsEuler;
  SparseMatrix rhsEuler;
  SparseMatrix lhsCrank;
  SparseMatrix rhsCrank;
};

// Mass coefficients; a2 and a4 subtract r again rather than being formed from c.
struct MassCoefficients {
  MassCoefficients(double r, double dt) {
    const double c = 1.0 / dt;
    a1 = r + c;
    a2 = a1 - r;
    a3 = r * 0.5 + c;
    a4 = a3 - r;
  }
  double a1, a2, a3, a4;
};

void assemble(GlobalMatrices& global, const HestonParams& params, const Mesh& mesh, const MassCoefficients& a) {
  forEachElementEntry(params, mesh, [&](std::size_t row, std::size_t col, double m, double k) {
    global.lhsEuler.add(row, col, a.a1 * m + k);
    global.rhsEuler.add(row, col, a.a2 * m);
    global.lhsCrank.add(row, col, a.a3 * m + 0.5 * k);
    global.rhsCrank.add(row, col, a.a4 * m - 0.5 * k);
  });
}

MatrixPtr resultTable(const Mesh& mesh, const VectorPtr& U, const HestonParams& params) {
  const std::size_t nV = mesh.varianceGrid->size;
  const std::size_t nX = mesh.logSpotGrid->size;
  MatrixPtr R = makeMatrix(nV + 1, nX + 1);
  (*R)(0, 0) = interpolateAt(mesh, U, params.v0, std::log(params.spot));
  R->column(0, 1).copyFrom(*mesh.varianceGrid);
  R->row(0, 1).copyFrom(*Tarvik::exp(mesh.logSpotGrid));
  // Node (a, b) has index a·nX + b, so U read row-major is the body.
  const Matrix values(U->data, nV, nX, nX);
  R->block(1, 1).copyFrom(values);
  return R;
}

}  // namespace

MatrixPtr FemPricer::price(std::int32_t solver) const {
  const double T = product->maturity;
  const VectorPtr timeGrid = uniformGrid(0.0, T, static_cast<std::uint64_t>(timeSteps));
  const double dt = T / static_cast<double>(timeGrid->size - 1);
  const MassCoefficients coefficients(params->rate, dt);
  const std::size_t N = mesh.nodes.size();

  GlobalMatrices global(N);
  assemble(global, *params, mesh, coefficients);
  product->setDirichletRows(global.lhsEuler, mesh);
  product->setDirichletRows(global.lhsCrank, mesh);
  // Contiguous rows make every product of the time loop stream through memory;
  // each row keeps its entries' order, so the sums and the results are unchanged.
  for (SparseMatrix* A : {&global.lhsEuler, &global.rhsEuler, &global.lhsCrank, &global.rhsCrank}) {
    A->groupRows();
  }

  VectorPtr U = makeVector(N);
  product->fillPayoff(U, mesh);

  const std::int32_t Nt = timeSteps;
  for (std::int32_t k = Nt - 1; k >= 0; --k) {
    const double t = (*timeGrid)[static_cast<std::size_t>(k)];
    if ((Nt + 1) - k <= 4) {
      // The first three steps back from maturity are implicit Euler, which damps
      // the payoff's kink before Crank-Nicolson takes over.
      const VectorPtr g = product->boundaryLoad(mesh, *params, t);
      VectorPtr b = global.rhsEuler.multiply(U) + g;
      product->setDirichletValues(b, mesh, *params, t);
      U = global.lhsEuler.gmres(U, b, 100, 1e-8, 10);
    } else {
      const double tOld = (*timeGrid)[static_cast<std::size_t>(k) + 1];
      const VectorPtr gNew = 0.5 * product->boundaryLoad(mesh, *params, t);
      const VectorPtr gOld = -0.5 * product->boundaryLoad(mesh, *params, tOld);
      VectorPtr b = (global.rhsCrank.multiply(U) - gOld) + gNew;
      product->setDirichletValues(b, mesh, *params, t);
      if (solver == 0) {
        // The split sums change only the order of additions. The Euler steps keep
        // the library's: they are shared by every solver, and the others turn
        // the last bits of their start vector into differences at their
        // stopping tolerance.
        U = global.lhsCrank.gmres(U, b, 100, 1e-8, 10, SumOrder::split);
      } else if (solver == 1) {
        U = global.lhsCrank.gslGmres(U, b, 1e-8);
      } else {
        U = global.lhsCrank.cgs(U, b, 2000, 1e-8);
      }
    }
  }

  return resultTable(mesh, U, *params);
}

}  // namespace Tarvik
