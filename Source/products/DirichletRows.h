#pragma once

#include "FEM/Mesh.h"
#include "VecMat/SparseMatrix.h"

namespace Tarvik {

// Every stored entry in the row of a node of `nodes` becomes 1.0 on the diagonal
// and 0.0 elsewhere. Entries never stored stay absent and other rows are not
// touched; once the diagonal is stored the row is an identity row.
void setIdentityRows(SparseMatrix& A, const NodeSet& nodes);

}  // namespace Tarvik
