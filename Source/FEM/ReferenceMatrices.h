#pragma once

#include <cstddef>

#include "FEM/Mesh.h"
#include "VecMat/SparseMatrix.h"

namespace Tarvik {

class Product;
struct HestonParams;

// The four global matrices of the reference scheme: the implicit-Euler and
// Crank-Nicolson left- and right-hand sides for one time step dt.
struct ReferenceMatrices {
  // Assembles the four matrices from the elements' mass and stiffness, lets
  // the product turn its Dirichlet rows of the left-hand sides into identity
  // rows and groups each matrix's entries by row for the time loop.
  ReferenceMatrices(const Product& product, const HestonParams& params, const Mesh& mesh, double dt);

  SparseMatrix lhsEuler;
  SparseMatrix rhsEuler;
  SparseMatrix lhsCrank;
  SparseMatrix rhsCrank;
};

}  // namespace Tarvik
