// X_Brantel: the worksheet function that prices an option and returns the
// value surface. Every failure ends as the cell's text or error value.
#include <cstdint>
#include <exception>

#include "WorksheetConversions.h"
#include "request/RequestLayout.h"
#include "pontix/pontix.h"
#include "request/PriceRequest.h"

using pontix::v0_1_0::DataRange;
using pontix::v0_1_0::xlOper4;

PONTIX_EXPORT xlOper4* PONTIX_CALLBACK X_Brantel(const char* productName, DataRange model, DataRange settings,
                                                 std::int32_t callPut, double strike, double lowerBarrier,
                                                 double upperBarrier, double rebate) {
  return pontix::v0_1_0::guardWorksheetFunction([&]() -> xlOper4* {
    try {
      const Tarvik::MatrixPtr modelMatrix = brantel::toLeadingColumn(model, Tarvik::modelRows.size());
      const Tarvik::MatrixPtr settingsMatrix = brantel::toLeadingColumn(settings, Tarvik::settingsRowNames.size());
      const Tarvik::MatrixPtr table = Tarvik::priceRequest(productName, modelMatrix, settingsMatrix, callPut, strike,
                                                           lowerBarrier, upperBarrier, rebate);
      return brantel::returnMatrix(table);
    } catch (const std::exception& failure) {
      return pontix::v0_1_0::returnText(failure.what());
    } catch (...) {
      return pontix::v0_1_0::returnText("unknown error ...");
    }
  });
}

namespace {
const pontix::v0_1_0::FunctionRegistrar registrar("X_Brantel", &X_Brantel, "");
}  // namespace
