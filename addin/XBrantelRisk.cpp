// X_BrantelRisk: X_BrantelPrice's arguments, and the price's sensitivities as
// fifteen rows of a name and a value: the price and its read-off greeks, the
// rate's and the dividend's, vanna and volga, the five model numbers', and the
// price's error estimate. Registered for any thread, as X_BrantelPrice.
#include <cstddef>

#include "CellAnswer.h"
#include "PriceCellArguments.h"
#include "pontix/pontix.h"
#include "request/RiskRequest.h"

using pontix::v0_1_0::xlOper4;
using pontix::v0_1_0::xlOperand;

PONTIX_EXPORT xlOper4* PONTIX_CALLBACK X_BrantelRisk(const xlOperand* product, const xlOperand* model,
                                                     const xlOperand* accuracy, const xlOperand* callPut,
                                                     const xlOperand* strike, const xlOperand* lowerBarrier,
                                                     const xlOperand* upperBarrier, const xlOperand* rebate,
                                                     const xlOperand* method, const xlOperand* curves,
                                                     const xlOperand* dividends, const xlOperand* dates,
                                                     const xlOperand* pieces) {
  return brantel::answerInCell(
      "the sensitivities did not fit in memory: ask for less accuracy or a smaller grid", [&]() -> xlOper4* {
        const brantel::CellArguments arguments(product, model, accuracy, callPut, strike, lowerBarrier,
                                               upperBarrier, rebate, method, curves, dividends, dates, pieces);
        const Tarvik::RiskResult result = Tarvik::riskRequest(arguments, &pontix::v0_1_0::abortRequested);
        const auto values = Tarvik::riskValues(result);
        // Names beside the values, so that a sheet reads the column it links to.
        xlOper4 table;
        table.resize(static_cast<int>(Tarvik::riskRows), 2);
        auto* cells = static_cast<xlOper4*>(table.val.array.lparray);
        for (std::size_t i = 0; i < Tarvik::riskRows; ++i) {
          cells[2 * i] = xlOper4(Tarvik::riskRowNames[i]);
          cells[2 * i + 1] = xlOper4(values[i]);
        }
        return pontix::v0_1_0::returnValue(table);
      });
}

namespace {
using pontix::v0_1_0::Threading;

const pontix::v0_1_0::FunctionRegistrar registrar(
    "X_BrantelRisk", &X_BrantelRisk,
    "Price and its sensitivities (greeks, rate, dividend, vanna, volga, the five model numbers) and error estimate: "
    "rows of name and value",
    {{"product", "\"Vanilla\", \"American\", \"Bermudan\", \"Barrier\", \"KnockIn\", \"DNT\" or \"Touch\""},
     {"model", "Range of 9 (spot, rate, dividend yield, maturity, kappa, theta, sigma, rho, variance), 12 with jumps"},
     {"accuracy",
      "Omitted for the default, an absolute price error, or a grid {variance; log-spot; time steps} (the scheme)"},
     {"callPut", "1 for a call, 0 for a put"},
     {"strike", "Strike"},
     {"lowerBarrier", "Lower barrier, 0 or blank for none (Barrier, KnockIn, DNT, Touch)"},
     {"upperBarrier", "Upper barrier, 0 or blank for none (Barrier, KnockIn, DNT, Touch)"},
     {"rebate", "Rebate: at the hit (Barrier), at maturity if never hit (KnockIn)"},
     {"method", "Omitted or \"auto\": the formula for a Vanilla, the scheme otherwise; \"pde\"; \"analytic\""},
     {"curves", "Optional rows: time, zero rate, dividend yield's zero rate (the formula only)"},
     {"dividends", "Optional rows of cash dividends: time, amount (refused: no formula, no flat yield to move)"},
     {"dates", "Optional: barrier watch or Bermudan exercise times, or a whole number n of equal dates"},
     {"pieces", "Optional rows of piecewise numbers: refused (no one number to move)"}},
    Threading::anyThread);
}  // namespace
