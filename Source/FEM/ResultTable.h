#pragma once

#include "FEM/Mesh.h"
#include "VecMat/Matrix.h"
#include "VecMat/Vector.h"

namespace Tarvik {

struct HestonParams;

// The result table of a solution U on the mesh: the value at (v0, ln S0),
// interpolated, at (0, 0); the variance grid down column 0; the spot grid
// along row 0; the nodal values in the body.
MatrixPtr resultTable(const Mesh& mesh, const VectorPtr& U, const HestonParams& params);

}  // namespace Tarvik
