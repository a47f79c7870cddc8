// X_BrantelQuoteVega: the Heston model fitted to the quotes as
// X_BrantelCalibrate fits it, then the sensitivity of one option's price to
// each quote's vol through that fit (request/QuoteVega.h), one number a row of
// the quotes range, in place; a header row and blank rows stay empty.
// Registered for any thread, as X_BrantelCalibrate.
#include <algorithm>
#include <string>
#include <vector>

#include "CellAnswer.h"
#include "CellReading.h"
#include "QuoteReading.h"
#include "Calibration/HestonCalibration.h"
#include "pontix/pontix.h"
#include "request/PricedProducts.h"
#include "request/PricingMethod.h"
#include "request/QuoteVega.h"
#include "request/RiskRequest.h"

using pontix::v0_1_0::xlOper4;
using pontix::v0_1_0::xlOperand;

PONTIX_EXPORT xlOper4* PONTIX_CALLBACK X_BrantelQuoteVega(const xlOperand* spot, const xlOperand* quotes,
                                                          const xlOperand* start, const xlOperand* product,
                                                          const xlOperand* callPut, const xlOperand* strike,
                                                          const xlOperand* maturity, const xlOperand* lowerBarrier,
                                                          const xlOperand* upperBarrier, const xlOperand* rebate,
                                                          const xlOperand* rate, const xlOperand* dividend,
                                                          const xlOperand* accuracy, const xlOperand* method) {
  return brantel::answerInCell(
      "the quotes' sensitivities did not fit in memory: give fewer quotes or a smaller grid", [&]() -> xlOper4* {
        const auto stop = [] { return pontix::v0_1_0::abortRequested(); };
        const double s = brantel::readNumber(spot, "spot");
        const std::vector<Tarvik::MarketQuote> surface = brantel::readQuotes(quotes);
        const std::optional<Tarvik::HestonNumbers> first = brantel::readStart(start);
        const std::string name = brantel::readName(product, "product", Tarvik::pricedProductNameChoices);
        const std::int32_t side = brantel::readWholeNumber(callPut, "callPut", "1 for a call or 0 for a put");
        const double k = brantel::readNumber(strike, "strike");
        const double t = brantel::readNumber(maturity, "maturity");
        const double lower = brantel::readOptionalNumber(lowerBarrier, "lower barrier", 0.0);
        const double upper = brantel::readOptionalNumber(upperBarrier, "upper barrier", 0.0);
        const double paid = brantel::readOptionalNumber(rebate, "rebate", 0.0);
        const double r = brantel::readOptionalNumber(rate, "rate", 0.0);
        const double q = brantel::readOptionalNumber(dividend, "dividend", 0.0);
        const Tarvik::MatrixPtr goal = brantel::readAccuracy(accuracy);
        const std::string how = brantel::readOptionalName(method, "method", Tarvik::methodChoices);

        const Tarvik::CalibrationResult fit = Tarvik::calibrateHeston(s, surface, first, stop);
        const Tarvik::MatrixPtr model = Tarvik::makeMatrix(9, 1);
        const double rows[] = {s, r, q, t, fit.model[0], fit.model[1], fit.model[2], fit.model[3], fit.model[4]};
        for (std::size_t i = 0; i < 9; ++i) {
          (*model)(i, 0) = rows[i];
        }
        const Tarvik::RiskResult risk =
            Tarvik::riskRequest(name.c_str(), model, goal, side, k, lower, upper, paid, stop, how);
        const std::vector<double> byQuote = Tarvik::quoteSensitivities(
            s, surface, fit, {risk.byKappa, risk.byTheta, risk.bySigma, risk.byRho, risk.byV0});
        // In the quotes' own rows.
        std::size_t last = 0;
        for (const Tarvik::MarketQuote& quote : surface) {
          last = std::max(last, quote.row);
        }
        xlOper4 column;
        column.resize(static_cast<int>(last), 1);
        auto* cells = static_cast<xlOper4*>(column.val.array.lparray);
        for (std::size_t i = 0; i < last; ++i) {
          cells[i] = xlOper4("");
        }
        for (std::size_t j = 0; j < surface.size(); ++j) {
          cells[surface[j].row - 1] = xlOper4(byQuote[j]);
        }
        return pontix::v0_1_0::returnValue(column);
      });
}

namespace {
using pontix::v0_1_0::Threading;

const pontix::v0_1_0::FunctionRegistrar registrar(
    "X_BrantelQuoteVega", &X_BrantelQuoteVega,
    "Sensitivity of a price to each quote's vol through the Heston fit to the quotes, one a quote row",
    {{"spot", "Spot"},
     {"quotes", "Rows of maturity, strike, vol, [rate, dividend], as X_BrantelCalibrate takes them"},
     {"start", "Optional kappa, theta, sigma, rho, v0 to start the fit from"},
     {"product", "\"Vanilla\", \"American\", \"Bermudan\", \"Barrier\", \"KnockIn\", \"DNT\" or \"Touch\""},
     {"callPut", "1 for a call, 0 for a put"},
     {"strike", "Strike"},
     {"maturity", "The option's maturity in years"},
     {"lowerBarrier", "Lower barrier, 0 or blank for none (Barrier, KnockIn, DNT, Touch)"},
     {"upperBarrier", "Upper barrier, 0 or blank for none (Barrier, KnockIn, DNT, Touch)"},
     {"rebate", "Rebate: at the hit (Barrier), at maturity if never hit (KnockIn)"},
     {"rate", "The option's rate, blank for 0"},
     {"dividend", "The option's dividend yield, blank for 0"},
     {"accuracy", "As X_BrantelPrice's: omitted, an absolute price error, or a fixed grid"},
     {"method", "As X_BrantelPrice's: omitted or \"auto\", \"pde\", \"analytic\""}},
    Threading::anyThread);
}  // namespace
