// X_BrantelCalibrate: the Heston model fitted to a surface of implied
// volatilities, returned as a column of ten numbers whose first five link
// straight into a model range's rows 5 to 9. Registered for any thread: the
// fit keeps everything on the calling thread, and it asks the host between
// iterations whether the user wants to stop.
#include <exception>
#include <new>

#include "CellAnswer.h"
#include "CellReading.h"
#include "QuoteReading.h"
#include "WorksheetConversions.h"
#include "Calibration/HestonCalibration.h"
#include "pontix/pontix.h"

using pontix::v0_1_0::xlOper4;
using pontix::v0_1_0::xlOperand;

PONTIX_EXPORT xlOper4* PONTIX_CALLBACK X_BrantelCalibrate(const xlOperand* spot, const xlOperand* quotes,
                                                          const xlOperand* start) {
  return brantel::answerInCell("the calibration did not fit in memory: give fewer quotes", [&]() -> xlOper4* {
    const double s = brantel::readNumber(spot, "spot");
    const std::vector<Tarvik::MarketQuote> q = brantel::readQuotes(quotes);
    const std::optional<Tarvik::HestonNumbers> first = brantel::readStart(start);
    const Tarvik::CalibrationResult fit =
        Tarvik::calibrateHeston(s, q, first, [] { return pontix::v0_1_0::abortRequested(); });
    const Tarvik::MatrixPtr column = Tarvik::makeMatrix(10, 1);
    for (std::size_t k = 0; k < 5; ++k) (*column)(k, 0) = fit.model[k];
    (*column)(5, 0) = fit.rmse;
    (*column)(6, 0) = fit.maxError;
    (*column)(7, 0) = static_cast<double>(fit.quotes);
    (*column)(8, 0) = fit.iterations;
    (*column)(9, 0) = fit.feller;
    return brantel::returnMatrix(column);
  });
}

namespace {
const pontix::v0_1_0::FunctionRegistrar registrar(
    "X_BrantelCalibrate", &X_BrantelCalibrate,
    "Heston model fitted to implied vols: kappa, theta, sigma, rho, v0, RMSE, max error, quotes, iterations, Feller "
    "ratio",
    {{"spot", "Spot"},
     {"quotes", "Range of one quote a row: maturity, strike, vol, then optionally rate and dividend"},
     {"start", "Optional start {kappa; theta; sigma; rho; v0}"}},
    pontix::v0_1_0::Threading::anyThread);
}  // namespace
