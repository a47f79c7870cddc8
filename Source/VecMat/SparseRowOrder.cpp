#include <cstddef>
#include <vector>

#include "VecMat/ErrorText.h"
#include "VecMat/SparseMatrix.h"

namespace Tarvik {

void SparseMatrix::groupRows() {
  gsl_spmatrix& m = *matrix;
  if (m.sptype != GSL_SPMATRIX_COO) {
    raiseError("row grouping needs a matrix in coordinate form");
  }
  const std::size_t nz = m.nz;
  // Counting sort by row: stable, so each row keeps its own order.
  std::vector<std::size_t> start(m.size1 + 1, 0);
  for (std::size_t n = 0; n < nz; ++n) {
    ++start[static_cast<std::size_t>(m.i[n]) + 1];
  }
  for (std::size_t r = 0; r < m.size1; ++r) {
    start[r + 1] += start[r];
  }
  std::vector<int> rows(nz);
  std::vector<int> columns(nz);
  std::vector<double> values(nz);
  for (std::size_t n = 0; n < nz; ++n) {
    const std::size_t to = start[static_cast<std::size_t>(m.i[n])]++;
    rows[to] = m.i[n];
    columns[to] = m.p[n];
    values[to] = m.data[n];
  }
  for (std::size_t n = 0; n < nz; ++n) {
    m.i[n] = rows[n];
    m.p[n] = columns[n];
    m.data[n] = values[n];
  }
  // The library's search tree points at entry positions; it must follow the move.
  if (gsl_spmatrix_tree_rebuild(&m) != 0) {
    raiseError("row grouping: the sparse matrix's search tree could not be rebuilt");
  }
}

}  // namespace Tarvik
