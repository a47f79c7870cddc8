// The smallest add-in made from the kit, to see what such a library exports.
// Built without a hidden-visibility setting of its own, like a careless add-in.
#include "pontix/pontix.h"

using namespace pontix::v0_1_0;

PONTIX_EXPORT xlOper4* PONTIX_CALLBACK X_Probe(DataRange range, double scale) {
  return guardWorksheetFunction([&] {
    const ConstCellMatrixRef view = range->get<ConstCellMatrixRef>();
    xlOper4* slot = resultSlot();
    slot->resize(static_cast<int>(view.rows()), static_cast<int>(view.columns()));
    auto* elements = static_cast<xlOper4*>(slot->val.array.lparray);
    for (std::size_t i = 0; i < view.rows(); ++i) {
      for (std::size_t j = 0; j < view.columns(); ++j) {
        elements[i * view.columns() + j] = xlOper4(view(i, j).castValue<double>() * scale);
      }
    }
    return slot;
  });
}

namespace {
const FunctionRegistrar probe("X_Probe", &X_Probe, "Scales a range");
}  // namespace

PONTIX_ADDIN("Probe Addin");
