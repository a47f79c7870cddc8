// X_BrantelCalibrate: the Heston model fitted to a surface of implied
// volatilities, returned as a column of twelve numbers whose first five link
// straight into a model range's rows 5 to 9; rows 11 and 12 say what the
// quotes leave free and which bounds hold the model. Registered for any thread: the
// fit keeps everything on the calling thread, and it asks the host between
// iterations whether the user wants to stop.
#include <array>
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

namespace {

// The positions (from 1) of the flags set, one digit each in ascending order:
// {κ, σ} is 13; none is 0.
template <std::size_t N>
double digitsOf(const std::array<bool, N>& set) {
  double digits = 0.0;
  for (std::size_t k = 0; k < N; ++k) {
    if (set[k]) digits = 10.0 * digits + static_cast<double>(k + 1);
  }
  return digits;
}

}  // namespace

PONTIX_EXPORT xlOper4* PONTIX_CALLBACK X_BrantelCalibrate(const xlOperand* spot, const xlOperand* quotes,
                                                          const xlOperand* start) {
  return brantel::answerInCell("the calibration did not fit in memory: give fewer quotes", [&]() -> xlOper4* {
    const double s = brantel::readNumber(spot, "spot");
    const std::vector<Tarvik::MarketQuote> q = brantel::readQuotes(quotes);
    const std::optional<Tarvik::HestonNumbers> first = brantel::readStart(start);
    const Tarvik::CalibrationResult fit =
        Tarvik::calibrateHeston(s, q, first, [] { return pontix::v0_1_0::abortRequested(); });
    const Tarvik::MatrixPtr column = Tarvik::makeMatrix(12, 1);
    for (std::size_t k = 0; k < 5; ++k) (*column)(k, 0) = fit.model[k];
    (*column)(5, 0) = fit.rmse;
    (*column)(6, 0) = fit.maxError;
    (*column)(7, 0) = static_cast<double>(fit.quotes);
    (*column)(8, 0) = fit.iterations;
    (*column)(9, 0) = fit.feller;
    std::array<bool, 5> free{};
    for (std::size_t k = 0; k < 5; ++k) free[k] = !fit.determined[k];
    std::array<bool, Tarvik::modelBoundCount> held{};
    for (std::size_t k = 0; k < held.size(); ++k) held[k] = (fit.heldBounds >> k) & 1u;
    (*column)(10, 0) = digitsOf(free);
    (*column)(11, 0) = digitsOf(held);
    return brantel::returnMatrix(column);
  });
}

namespace {
const pontix::v0_1_0::FunctionRegistrar registrar(
    "X_BrantelCalibrate", &X_BrantelCalibrate,
    "Heston model fitted to implied vols: kappa, theta, sigma, rho, v0, RMSE, max error, quotes, iterations, Feller "
    "ratio, numbers the quotes leave free, bounds held",
    {{"spot", "Spot"},
     {"quotes", "Range of one quote a row: maturity, strike, vol, then optionally rate and dividend"},
     {"start", "Optional start {kappa; theta; sigma; rho; v0}"}},
    pontix::v0_1_0::Threading::anyThread);
}  // namespace
