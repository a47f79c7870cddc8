#include "WorksheetConversions.h"

#include <algorithm>
#include <climits>
#include <limits>

namespace brantel {

using pontix::v0_1_0::ConstCellMatrixRef;
using pontix::v0_1_0::xlOper4;

namespace {

double numberOf(const xlOper4& cell) {
  return cell.xltype == pontix::v0_1_0::xltypeNum ? cell.val.num : cell.castValue<double>();
}

// The block of at most rowLimit x columnLimit cells at the range's top left.
Tarvik::MatrixPtr leadingBlock(pontix::v0_1_0::DataRange range, std::size_t rowLimit, std::size_t columnLimit) {
  if (range.value == nullptr || range->xltype == pontix::v0_1_0::xltypeMissing) {
    return Tarvik::makeMatrix(0, 0);
  }
  if (!range->isArrayKind()) {
    Tarvik::MatrixPtr single = Tarvik::makeMatrix(1, 1);
    (*single)(0, 0) = numberOf(*range);
    return single;
  }
  const ConstCellMatrixRef cells = range->get<ConstCellMatrixRef>();
  if (cells.rows() * cells.columns() > 0 && range->val.array.lparray == nullptr) {
    PONTIX_RAISE("brantel::toMatrix", "the host passed a range without its cells");
  }
  const std::size_t rows = std::min(cells.rows(), rowLimit);
  const std::size_t columns = std::min(cells.columns(), columnLimit);
  Tarvik::MatrixPtr matrix = Tarvik::makeMatrix(rows, columns);
  for (std::size_t i = 0; i < rows; ++i) {
    for (std::size_t j = 0; j < columns; ++j) {
      (*matrix)(i, j) = numberOf(cells(i, j));
    }
  }
  return matrix;
}

}  // namespace

Tarvik::MatrixPtr toMatrix(pontix::v0_1_0::DataRange range) {
  constexpr std::size_t all = std::numeric_limits<std::size_t>::max();
  return leadingBlock(range, all, all);
}

Tarvik::MatrixPtr toLeadingColumn(pontix::v0_1_0::DataRange range, std::size_t rows) {
  return leadingBlock(range, rows, 1);
}

xlOper4* returnMatrix(const Tarvik::MatrixPtr& table) {
  xlOper4* slot = pontix::v0_1_0::resultSlot();
  const std::size_t rows = table->size1;
  const std::size_t columns = table->size2;
  // The request refuses a table larger than a worksheet array before it
  // prices; resize refuses one that would still not fit its 16-bit counts.
  slot->resize(static_cast<int>(std::min<std::size_t>(rows, INT_MAX)),
               static_cast<int>(std::min<std::size_t>(columns, INT_MAX)));
  xlOper4* cells = static_cast<xlOper4*>(slot->val.array.lparray);
  for (std::size_t i = 0; i < rows; ++i) {
    for (std::size_t j = 0; j < columns; ++j) {
      xlOper4& cell = cells[i * columns + j];
      cell.reset();
      cell = xlOper4((*table)(i, j));
    }
  }
  return slot;
}

}  // namespace brantel
