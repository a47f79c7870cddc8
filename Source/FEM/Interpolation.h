#pragma once

#include "FEM/Mesh.h"
#include "VecMat/Vector.h"

namespace Tarvik {

// The linear finite-element interpolant of the nodal values (indexed by node
// index) at (variance, logSpot), taken from the first element that contains the
// point. Raises "interpolation failed" when no element does.
double interpolateAt(const Mesh& mesh, const VectorPtr& values, double variance, double logSpot);

}  // namespace Tarvik
