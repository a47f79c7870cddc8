#include "products/DirichletRows.h"

#include <cstddef>
#include <vector>

#include "VecMat/ErrorText.h"

namespace Tarvik {

void setIdentityRows(SparseMatrix& A, const NodeSet& nodes) {
  gsl_spmatrix* m = A.raw();
  // The arrays mean rows and columns only in coordinate form.
  if (m->sptype != GSL_SPMATRIX_COO) {
    raiseError("Dirichlet rows need a matrix in coordinate form");
  }
  // One pass over the stored entries with a row mask instead of one pass per node.
  std::vector<bool> fixed(m->size1, false);
  for (const MeshNode* node : nodes) {
    const auto row = static_cast<std::size_t>(node->index);
    if (node->index < 0 || row >= fixed.size()) {
      raiseError("Dirichlet node outside the matrix");
    }
    fixed[row] = true;
  }
  for (std::size_t n = 0; n < m->nz; ++n) {
    const auto row = static_cast<std::size_t>(m->i[n]);
    if (fixed[row]) {
      m->data[n] = static_cast<std::size_t>(m->p[n]) == row ? 1.0 : 0.0;
    }
  }
}

}  // namespace Tarvik
