/*
 * Evaluates the piecewise linear solution at a point by a linear search through the triangles,
 * computing barycentric weights in each until one contains the point.
 */
#include "FEM/Interpolation.h"

#include <cmath>
#include <cstddef>

#include "VecMat/ErrorText.h"
#include "VecMat/Matrix.h"

namespace Tarvik {

namespace {

// Both ends are included, so a point on an edge or a node counts as inside; NaN fails.
bool isWeight(double lambda) { return lambda >= 0.0 && lambda <= 1.0; }

}  // namespace

double interpolateAt(const Mesh& mesh, const VectorPtr& values, double variance, double logSpot) {
  MatrixPtr t = makeMatrix(2, 2);
  VectorPtr rhs = makeVector(2);
  for (const MeshElement& element : mesh.elements) {
    const MeshNode& p0 = *element.nodes[0];
    const MeshNode& p1 = *element.nodes[1];
    const MeshNode& p2 = *element.nodes[2];
    (*t)(0, 0) = p0.variance - p2.variance;
    (*t)(0, 1) = p1.variance - p2.variance;
    (*t)(1, 0) = p0.logSpot - p2.logSpot;
    (*t)(1, 1) = p1.logSpot - p2.logSpot;
    // A flat element (repeated grid value) contains no point of its own, and
    // solving with its singular map would make the numerical library abort.
    if (!(std::fabs(determinant(t)) > 0.0)) {
      continue;
    }
    (*rhs)[0] = variance - p2.variance;
    (*rhs)[1] = logSpot - p2.logSpot;
    VectorPtr lambda = solve(t, rhs);
    const double lambda0 = (*lambda)[0];
    const double lambda1 = (*lambda)[1];
    // The weights sum to one: 0.5 and 0.25 leave 0.25 for the third node. A negative remainder
    // means the point lies beyond the edge joining nodes 0 and 1.
    const double lambda2 = 1.0 - lambda0 - lambda1;
    if (isWeight(lambda0) && isWeight(lambda1) && isWeight(lambda2)) {
      return lambda0 * (*values)[static_cast<std::size_t>(p0.index)] +
             lambda1 * (*values)[static_cast<std::size_t>(p1.index)] +
             lambda2 * (*values)[static_cast<std::size_t>(p2.index)];
    }
  }
  raiseError("interpolation failed");
}

}  // namespace Tarvik
