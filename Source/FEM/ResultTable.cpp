#include "FEM/ResultTable.h"

#include <cmath>

#include "FEM/Interpolation.h"
#include "products/HestonParams.h"

namespace Tarvik {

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

}  // namespace Tarvik
