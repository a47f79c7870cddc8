// X_BrantelCalibrate: the Heston model fitted to a surface of implied
// volatilities, returned as a column of twelve numbers whose first five link
// straight into a model range's rows 5 to 9; rows 11 and 12 say what the
// quotes leave free and which bounds hold the model. With the model "Bates"
// rows 13 to 15 add the jumps (the model range's rows 10 to 12); with
// "Piecewise" rows 13 to 15 are 0 (no jumps) and from row 16 the pieces follow
// in five columns (end, κ, θ, σ, ρ: X_BrantelPrice's pieces argument).
// Registered for any thread: the fit keeps everything on the calling thread,
// and it asks the host between iterations whether the user wants to stop.
#include <array>
#include <cmath>
#include <exception>
#include <limits>
#include <new>

#include "CellAnswer.h"
#include "CellReading.h"
#include "QuoteReading.h"
#include "WorksheetConversions.h"
#include "Calibration/ExtendedCalibration.h"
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

constexpr double blankCell = std::numeric_limits<double>::quiet_NaN();

// The table as the result, NaN as an empty text (a cell that looks blank).
xlOper4* returnTable(const Tarvik::MatrixPtr& table) {
  xlOper4* slot = pontix::v0_1_0::resultSlot();
  const std::size_t rows = table->size1, columns = table->size2;
  slot->resize(static_cast<int>(rows), static_cast<int>(columns));
  xlOper4* cells = static_cast<xlOper4*>(slot->val.array.lparray);
  for (std::size_t i = 0; i < rows; ++i) {
    for (std::size_t j = 0; j < columns; ++j) {
      xlOper4& cell = cells[i * columns + j];
      cell.reset();
      const double v = (*table)(i, j);
      cell = std::isnan(v) ? xlOper4("") : xlOper4(v);
    }
  }
  return slot;
}

xlOper4* hestonFit(double spot, const std::vector<Tarvik::MarketQuote>& quotes, const xlOperand* start) {
  const std::optional<Tarvik::HestonNumbers> first = brantel::readStart(start);
  const Tarvik::CalibrationResult fit =
      Tarvik::calibrateHeston(spot, quotes, first, [] { return pontix::v0_1_0::abortRequested(); });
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
}

xlOper4* shapedFit(double spot, const std::vector<Tarvik::MarketQuote>& quotes, const xlOperand* start,
                   brantel::FittedModel model, const xlOperand* breaks, const xlOperand* piecewise) {
  const Tarvik::ModelShape shape = brantel::readModelShape(model, breaks, piecewise);
  const std::optional<std::vector<double>> numbers = brantel::readShapedStart(model, start);
  std::optional<Tarvik::ShapedModel> first;
  if (numbers) {
    double last = 0.0;
    for (const Tarvik::MarketQuote& q : quotes) last = std::max(last, q.maturity);
    const std::vector<double>& n = *numbers;
    const bool jumps = n.size() == 8;
    first = Tarvik::ShapeLayout(shape, last)
                .uniform({n[0], n[1], n[2], n[3], n[4]}, jumps ? n[5] : 0.0, jumps ? n[6] : 0.0, jumps ? n[7] : 0.0);
  }
  const Tarvik::ShapedCalibrationResult fit =
      Tarvik::calibrateShaped(spot, quotes, shape, first, [] { return pontix::v0_1_0::abortRequested(); });
  const bool pieces = model == brantel::FittedModel::piecewise;
  const std::size_t rows = 15 + (pieces ? fit.model.pieces.size() : 0);
  const Tarvik::MatrixPtr table = Tarvik::makeMatrix(rows, pieces ? 5 : 1);
  for (std::size_t i = 0; i < table->size1; ++i) {
    for (std::size_t j = 0; j < table->size2; ++j) (*table)(i, j) = blankCell;
  }
  const Tarvik::ModelPiece& p = fit.model.pieces.front();
  const double values[15] = {p.kappa,
                             p.theta,
                             p.sigma,
                             p.rho,
                             fit.model.v0,
                             fit.rmse,
                             fit.maxError,
                             static_cast<double>(fit.quotes),
                             static_cast<double>(fit.iterations),
                             fit.feller,
                             0.0,
                             0.0,  // no bounds hold these models
                             fit.model.jumpIntensity,
                             fit.model.jumpMean,
                             fit.model.jumpVol};
  for (std::size_t k = 0; k < 15; ++k) (*table)(k, 0) = values[k];
  std::array<bool, 8> free{};
  for (std::size_t k = 0; k < 8; ++k) free[k] = !fit.determined[k];
  (*table)(10, 0) = digitsOf(free);
  if (pieces) {
    for (std::size_t i = 0; i < fit.model.pieces.size(); ++i) {
      const Tarvik::ModelPiece& q = fit.model.pieces[i];
      const double row[5] = {q.end, q.kappa, q.theta, q.sigma, q.rho};
      for (std::size_t j = 0; j < 5; ++j) (*table)(15 + i, j) = row[j];
    }
  }
  return returnTable(table);
}

}  // namespace

PONTIX_EXPORT xlOper4* PONTIX_CALLBACK X_BrantelCalibrate(const xlOperand* spot, const xlOperand* quotes,
                                                          const xlOperand* start, const xlOperand* model,
                                                          const xlOperand* breaks, const xlOperand* piecewise) {
  return brantel::answerInCell("the calibration did not fit in memory: give fewer quotes", [&]() -> xlOper4* {
    const double s = brantel::readNumber(spot, "spot");
    const std::vector<Tarvik::MarketQuote> q = brantel::readQuotes(quotes);
    const brantel::FittedModel which = brantel::readFittedModel(model);
    if (which == brantel::FittedModel::heston) {
      // The shape's arguments are refused for the Heston model too.
      brantel::readModelShape(which, breaks, piecewise);
      return hestonFit(s, q, start);
    }
    return shapedFit(s, q, start, which, breaks, piecewise);
  });
}

namespace {
const pontix::v0_1_0::FunctionRegistrar registrar(
    "X_BrantelCalibrate", &X_BrantelCalibrate,
    "Heston model fitted to implied vols: kappa, theta, sigma, rho, v0, RMSE, max error, quotes, iterations, Feller "
    "ratio, numbers the quotes leave free, bounds held; then jumps and pieces for Bates and Piecewise",
    {{"spot", "Spot"},
     {"quotes", "Range of one quote a row: maturity, strike, vol, then optionally rate and dividend"},
     {"start", "Optional start {kappa; theta; sigma; rho; v0}, for Bates then jump intensity, mean, vol"},
     {"model", "Optional \"Heston\" (default), \"Piecewise\" or \"Bates\""},
     {"breaks", "Piecewise: the break times in years (a row or column)"},
     {"piecewise", "Piecewise: the numbers that change at the breaks, e.g. \"kappa,theta\" (default \"kappa\")"}},
    pontix::v0_1_0::Threading::anyThread);
}  // namespace
