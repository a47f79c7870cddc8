// X_BrantelPrice: the worksheet function that prices an option to an accuracy
// and returns its price, greeks and error estimate as a column of six numbers,
// a European vanilla by the semi-analytic formula unless its ninth argument,
// the method, or a fixed grid asks for the finite-element scheme.
// Registered for any thread: the call keeps everything on the calling thread,
// and its result lives in that thread's result slot. Every argument is a
// value record, so that a cell of the wrong kind gets a text naming it
// (CellReading.h) rather than the host's #VALUE!.
#include <cstdint>
#include <exception>
#include <new>
#include <string>

#include "CellAnswer.h"
#include "CellReading.h"
#include "PriceCellArguments.h"
#include "WorksheetConversions.h"
#include "pontix/pontix.h"
#include "request/PriceWithGreeksRequest.h"
#include "request/PricedProducts.h"
#include "request/PricingMethod.h"
#include "request/RequestLayout.h"
#include "request/RequestValidation.h"

using pontix::v0_1_0::DataRange;
using pontix::v0_1_0::xlOper4;
using pontix::v0_1_0::xlOperand;

using brantel::CellArguments;

PONTIX_EXPORT xlOper4* PONTIX_CALLBACK X_BrantelPrice(const xlOperand* product, const xlOperand* model,
                                                      const xlOperand* accuracy, const xlOperand* callPut,
                                                      const xlOperand* strike, const xlOperand* lowerBarrier,
                                                      const xlOperand* upperBarrier, const xlOperand* rebate,
                                                      const xlOperand* method, const xlOperand* curves,
                                                      const xlOperand* dividends, const xlOperand* dates,
                                                      const xlOperand* pieces) {
  return brantel::answerInCell("the pricing did not fit in memory: ask for less accuracy or a smaller grid", [&]() -> xlOper4* {
    const CellArguments arguments(product, model, accuracy, callPut, strike, lowerBarrier, upperBarrier, rebate,
                                    method, curves, dividends, dates, pieces);
    const Tarvik::PriceAndGreeks result =
        Tarvik::priceWithGreeksRequest(arguments, &pontix::v0_1_0::abortRequested);
    // A column, so that a one-cell formula shows the price.
    const Tarvik::MatrixPtr column = Tarvik::makeMatrix(6, 1);
    (*column)(0, 0) = result.price;
    (*column)(1, 0) = result.delta;
    (*column)(2, 0) = result.gamma;
    (*column)(3, 0) = result.vega;
    (*column)(4, 0) = result.theta;
    (*column)(5, 0) = result.error;
    return brantel::returnMatrix(column);
  });
}

namespace {
using pontix::v0_1_0::Threading;

const pontix::v0_1_0::FunctionRegistrar registrar(
    "X_BrantelPrice", &X_BrantelPrice,
    "Price, delta, gamma, vega, theta and error estimate of a Heston option, in a column",
    {{"product", "\"Vanilla\", \"American\", \"Bermudan\", \"Barrier\", \"KnockIn\", \"DNT\" or \"Touch\""},
     {"model", "Range of 9 (spot, rate, dividend yield, maturity, kappa, theta, sigma, rho, variance), 12 with jumps"},
     {"accuracy", "Omitted for the default, an absolute price error, or a grid {variance; log-spot; time steps} (the scheme)"},
     {"callPut", "1 for a call, 0 for a put"},
     {"strike", "Strike"},
     {"lowerBarrier", "Lower barrier, 0 or blank for none (Barrier, KnockIn, DNT, Touch)"},
     {"upperBarrier", "Upper barrier, 0 or blank for none (Barrier, KnockIn, DNT, Touch)"},
     {"rebate", "Rebate: at the hit (Barrier), at maturity if never hit (KnockIn)"},
     {"method", "Omitted or \"auto\": the formula for a Vanilla, the scheme otherwise; \"pde\"; \"analytic\""},
     {"curves", "Optional rows: time, zero rate, dividend yield's zero rate (blank: the model's)"},
     {"dividends", "Optional rows of cash dividends: time, amount"},
     {"dates", "Optional: barrier watch or Bermudan exercise times, or a whole number n of equal dates"},
     {"pieces", "Optional rows: end time, kappa, theta, sigma, rho (replacing rows 5 to 8 of the model)"}},
    Threading::anyThread);
}  // namespace
