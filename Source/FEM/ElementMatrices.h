#pragma once

#include <cstdint>

#include "FEM/Mesh.h"
#include "VecMat/Matrix.h"
#include "products/HestonParams.h"

namespace Tarvik {

// Stiffness of element e (diffusion plus convection, the variance frozen at the
// element's mean), as a new 3x3 matrix; rows and columns follow the element's nodes.
MatrixPtr elementStiffness(const HestonParams& params, const Mesh& mesh, std::int32_t e);

// Mass matrix of element e: absDetJ times the reference mass, a new 3x3 matrix.
MatrixPtr elementMass(const Mesh& mesh, std::int32_t e);

}  // namespace Tarvik
