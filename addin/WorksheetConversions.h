#pragma once

#include "VecMat/Matrix.h"
#include "pontix/pontix.h"

namespace brantel {

// X_Brantel's conversions, kept as they were: their texts are the kit's.
// X_BrantelPrice reads its arguments with CellReading.h.

// The numbers of a range argument: 0 × 0 when it is omitted, 1 × 1 for a single
// value, else the range's shape. Cells convert as numbers; anything that is not
// one raises the kit's refusal.
Tarvik::MatrixPtr toMatrix(pontix::v0_1_0::DataRange range);

// The first `rows` cells of a range's first column, converted as toMatrix
// converts them (fewer when the range is shorter): what a request reads of
// the model and settings ranges. The other cells are not read, so a wider or
// longer selection may hold anything there.
Tarvik::MatrixPtr toLeadingColumn(pontix::v0_1_0::DataRange range, std::size_t rows);

// The result slot holding the table as an array of numbers owned by the add-in,
// released by xlAutoFree after the host has read it.
pontix::v0_1_0::xlOper4* returnMatrix(const Tarvik::MatrixPtr& table);

}  // namespace brantel
