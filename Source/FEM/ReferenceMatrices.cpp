#include "FEM/ReferenceMatrices.h"

#include "FEM/Assembly.h"
#include "products/HestonParams.h"
#include "products/Product.h"

namespace Tarvik {

namespace {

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

}  // namespace

ReferenceMatrices::ReferenceMatrices(const Product& product, const HestonParams& params, const Mesh& mesh, double dt)
    : lhsEuler(mesh.nodes.size(), mesh.nodes.size()),
      rhsEuler(mesh.nodes.size(), mesh.nodes.size()),
      lhsCrank(mesh.nodes.size(), mesh.nodes.size()),
      rhsCrank(mesh.nodes.size(), mesh.nodes.size()) {
  const MassCoefficients a(params.rate, dt);
  forEachElementEntry(params, mesh, [&](std::size_t row, std::size_t col, double m, double k) {
    lhsEuler.add(row, col, a.a1 * m + k);
    rhsEuler.add(row, col, a.a2 * m);
    lhsCrank.add(row, col, a.a3 * m + 0.5 * k);
    rhsCrank.add(row, col, a.a4 * m - 0.5 * k);
  });
  product.setDirichletRows(lhsEuler, mesh);
  product.setDirichletRows(lhsCrank, mesh);
  // Contiguous rows make every product of the time loop stream through memory;
  // each row keeps its entries' order, so the sums and the results are unchanged.
  for (SparseMatrix* A : {&lhsEuler, &rhsEuler, &lhsCrank, &rhsCrank}) {
    A->groupRows();
  }
}

}  // namespace Tarvik
