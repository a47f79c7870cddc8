// X_BrantelPrice: the worksheet function that prices an option to an accuracy
// and returns its price, greeks and error estimate as a column of six numbers.
// Registered for any thread: the call keeps everything on the calling thread,
// and its result lives in that thread's result slot.
#include <cstdint>
#include <exception>

#include "WorksheetConversions.h"
#include "request/RequestLayout.h"
#include "pontix/pontix.h"
#include "request/PriceWithGreeksRequest.h"

using pontix::v0_1_0::DataRange;
using pontix::v0_1_0::xlOper4;
using pontix::v0_1_0::xlOperand;

PONTIX_EXPORT xlOper4* PONTIX_CALLBACK X_BrantelPrice(const char* productName, DataRange model,
                                                      const xlOperand* accuracy, std::int32_t callPut, double strike,
                                                      double lowerBarrier, double upperBarrier, double rebate) {
  return pontix::v0_1_0::guardWorksheetFunction([&]() -> xlOper4* {
    try {
      const Tarvik::MatrixPtr modelMatrix = brantel::toLeadingColumn(model, Tarvik::modelRows.size());
      const Tarvik::MatrixPtr accuracyMatrix = brantel::toAccuracy(accuracy);
      const Tarvik::PriceAndGreeks result =
          Tarvik::priceWithGreeksRequest(productName, modelMatrix, accuracyMatrix, callPut, strike, lowerBarrier,
                                         upperBarrier, rebate, &pontix::v0_1_0::abortRequested);
      // A column, so that a one-cell formula shows the price.
      const Tarvik::MatrixPtr column = Tarvik::makeMatrix(6, 1);
      (*column)(0, 0) = result.price;
      (*column)(1, 0) = result.delta;
      (*column)(2, 0) = result.gamma;
      (*column)(3, 0) = result.vega;
      (*column)(4, 0) = result.theta;
      (*column)(5, 0) = result.error;
      return brantel::returnMatrix(column);
    } catch (const std::exception& failure) {
      return pontix::v0_1_0::returnText(failure.what());
    } catch (...) {
      return pontix::v0_1_0::returnText("unknown error ...");
    }
  });
}

namespace {
using pontix::v0_1_0::Threading;

const pontix::v0_1_0::FunctionRegistrar registrar(
    "X_BrantelPrice", &X_BrantelPrice,
    "Price, delta, gamma, vega, theta and error estimate of a Heston option, in a column",
    {{"product", "\"Vanilla\", \"Barrier\" or \"DNT\""},
     {"model", "Range of 9: spot, rate, dividend yield, maturity, kappa, theta, sigma, rho, variance"},
     {"accuracy", "Omitted for the default, an absolute price error, or a grid {variance; log-spot; time steps}"},
     {"callPut", "1 for a call, 0 for a put"},
     {"strike", "Strike"},
     {"lowerBarrier", "Lower barrier (Barrier and DNT)"},
     {"upperBarrier", "Upper barrier (Barrier and DNT)"},
     {"rebate", "Rebate (Barrier)"}},
    Threading::anyThread);
}  // namespace
