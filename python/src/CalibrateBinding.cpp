// X_BrantelCalibrate's fit: the Heston model from a surface of implied volatilities.
#include <pybind11/stl.h>

#include <algorithm>
#include <optional>
#include <tuple>
#include <string>
#include <vector>

#include "Bindings.h"
#include "Calibration/ExtendedCalibration.h"
#include "Calibration/HestonCalibration.h"
#include "Calibration/ModelSmile.h"
#include "CoreCall.h"
#include "InterruptWatch.h"

namespace py = pybind11;

namespace brantel::python {

namespace {

// maturities sets the number of quotes, and the other lists are read at the same positions. Each
// quote also carries a number: its entry in rows when that list is given, else its place counted
// from 1. With rows 3, 5 the second quote is number 5; without rows it is number 2. A rows list
// shorter than maturities ends in std::out_of_range from at(), which pybind11 turns into
// IndexError.
std::vector<Tarvik::MarketQuote> quotesOf(const std::vector<double>& maturities, const std::vector<double>& strikes,
                                          const std::vector<double>& vols, const std::vector<double>& rates,
                                          const std::vector<double>& dividends,
                                          const std::optional<std::vector<std::size_t>>& rows) {
  std::vector<Tarvik::MarketQuote> quotes;
  for (std::size_t i = 0; i < maturities.size(); ++i) {
    quotes.push_back({maturities[i], strikes[i], vols[i], rates[i], dividends[i], rows ? rows->at(i) : i + 1});
  }
  return quotes;
}

// (kappa, theta, sigma, rho, v0, rmse, max error, quotes, iterations, feller, residuals, determined,
//  the held bounds in words, the uncompensated changes)
py::tuple calibrate(double spot, const std::vector<double>& maturities, const std::vector<double>& strikes,
                    const std::vector<double>& vols, const std::vector<double>& rates,
                    const std::vector<double>& dividends, const std::optional<std::vector<double>>& start,
                    const std::optional<std::vector<std::size_t>>& rows) {
  const std::vector<Tarvik::MarketQuote> quotes = quotesOf(maturities, strikes, vols, rates, dividends, rows);
  std::optional<Tarvik::HestonNumbers> first;
  // Without a start, first stays empty. Otherwise its five numbers are taken in the order kappa,
  // theta, sigma, rho, v0, the same order in which the result tuple gives them back.
  if (start) {
    first.emplace();
    for (std::size_t k = 0; k < 5; ++k) (*first)[k] = (*start)[k];
  }
  // Declared outside the try block and captured by reference, so that what the watch noted during
  // the fit can still be read through interrupted() afterwards.
  InterruptWatch watch;
  Tarvik::CalibrationResult fit;
  try {
    fit = callCore([&] { return Tarvik::calibrateHeston(spot, quotes, first, [&watch] { return watch(); }); });
  } catch (const py::value_error&) {
    // A fit stopped through the watch can surface as a core failure, which callCore has already
    // made a ValueError. The signal's exception is then pending in Python; error_already_set picks
    // it up, and the caller sees KeyboardInterrupt instead of the core's text.
    if (watch.interrupted()) throw py::error_already_set();
    throw;
  }
  // Covers a core call that comes back normally despite an interrupt: without this test a result
  // would be returned while a Python exception is still pending.
  if (watch.interrupted()) throw py::error_already_set();
  const auto& m = fit.model;
  // Copied into vectors, which pybind11/stl.h hands to Python as plain lists.
  const std::vector<bool> determined(fit.determined.begin(), fit.determined.end());
  const std::vector<double> uncompensated(fit.uncompensated.begin(), fit.uncompensated.end());
  std::vector<std::string> held;
  for (int k = 0; k < Tarvik::modelBoundCount; ++k) {
    // heldBounds is a mask with one bit per bound: 5, binary 101, yields the texts of bounds 0 and
    // 2. The texts come from default settings, as the fit above is passed none.
    if ((fit.heldBounds >> k) & 1u) held.push_back(Tarvik::boundText(k, Tarvik::CalibrationSettings{}.bounds));
  }
  return py::make_tuple(m[0], m[1], m[2], m[3], m[4], fit.rmse, fit.maxError, fit.quotes, fit.iterations, fit.feller,
                        fit.residuals, determined, held, uncompensated);
}

using PieceRow = std::tuple<double, double, double, double, double>;

// Each row fills one piece, end first, and the rows keep their order. Jumps need three numbers,
// intensity, mean and vol: at() raises on fewer, and None leaves the three fields as a new
// ShapedModel has them.
Tarvik::ShapedModel shapedModel(const std::vector<PieceRow>& pieces, double v0,
                                const std::optional<std::vector<double>>& jumps) {
  Tarvik::ShapedModel m;
  for (const auto& [end, kappa, theta, sigma, rho] : pieces) m.pieces.push_back({end, kappa, theta, sigma, rho});
  m.v0 = v0;
  if (jumps) {
    m.jumpIntensity = jumps->at(0);
    m.jumpMean = jumps->at(1);
    m.jumpVol = jumps->at(2);
  }
  return m;
}

// (pieces [(end, kappa, theta, sigma, rho)], v0, jumps (intensity, mean, vol) or None, rmse, max error, quotes,
//  iterations, feller, residuals, determined (eight flags: kappa, theta, sigma, rho, v0, the jumps' three))
py::tuple calibrateShaped(double spot, const std::vector<double>& maturities, const std::vector<double>& strikes,
                          const std::vector<double>& vols, const std::vector<double>& rates,
                          const std::vector<double>& dividends, const std::vector<double>& breaks,
                          const std::vector<bool>& piecewise, bool jumps,
                          const std::optional<std::vector<double>>& start,
                          const std::optional<std::vector<std::size_t>>& rows) {
  const std::vector<Tarvik::MarketQuote> quotes = quotesOf(maturities, strikes, vols, rates, dividends, rows);
  Tarvik::ModelShape shape;
  shape.breaks = breaks;
  // Reads at most four flags, for kappa, theta, sigma and rho. A shorter list leaves the remaining
  // flags as a new shape has them, and further entries are ignored.
  for (std::size_t k = 0; k < 4 && k < piecewise.size(); ++k) shape.piecewise[k] = piecewise[k];
  shape.jumps = jumps;
  std::optional<Tarvik::ShapedModel> first;
  if (start) {
    double last = 0.0;
    // The layout below is built from the shape and the latest quoted maturity: quotes at 0.25, 2
    // and 1 give last = 2.
    for (const Tarvik::MarketQuote& q : quotes) last = std::max(last, q.maturity);
    const std::vector<double>& s = *start;
    // One flat list starts the whole shaped model. Entries 5 to 7 are read only when jumps are
    // asked for, so five numbers suffice without them and eight are needed with them; at() raises
    // on fewer.
    first = Tarvik::ShapeLayout(shape, last)
                .uniform({s.at(0), s.at(1), s.at(2), s.at(3), s.at(4)}, jumps ? s.at(5) : 0.0, jumps ? s.at(6) : 0.0,
                         jumps ? s.at(7) : 0.0);
  }
  InterruptWatch watch;
  Tarvik::ShapedCalibrationResult fit;
  try {
    fit = callCore([&] { return Tarvik::calibrateShaped(spot, quotes, shape, first, [&watch] { return watch(); }); });
  } catch (const py::value_error&) {
    // As in calibrate, a pending interrupt takes precedence over the core's text, here and after a
    // normal return.
    if (watch.interrupted()) throw py::error_already_set();
    throw;
  }
  if (watch.interrupted()) throw py::error_already_set();
  std::vector<PieceRow> pieces;
  for (const Tarvik::ModelPiece& p : fit.model.pieces) pieces.emplace_back(p.end, p.kappa, p.theta, p.sigma, p.rho);
  py::object jumpNumbers = py::none();
  // The request, not the fitted size, decides between tuple and None: a fitted intensity of 0
  // still comes back as three numbers. The pieces, v0 and this value have the form that
  // shaped_smile accepts.
  if (jumps) jumpNumbers = py::make_tuple(fit.model.jumpIntensity, fit.model.jumpMean, fit.model.jumpVol);
  const std::vector<bool> determined(fit.determined.begin(), fit.determined.end());
  return py::make_tuple(pieces, fit.model.v0, jumpNumbers, fit.rmse, fit.maxError, fit.quotes, fit.iterations,
                        fit.feller, fit.residuals, determined);
}

std::vector<double> shapedSmile(double spot, const std::vector<PieceRow>& pieces, double v0,
                                const std::optional<std::vector<double>>& jumps, double maturity, double rate,
                                double dividend, const std::vector<double>& strikes) {
  const Tarvik::ShapedModel m = shapedModel(pieces, v0, jumps);
  // The arguments are C++ values by now, so the lambda needs no Python object while callCore has
  // the interpreter lock released. Unlike the fits, it is given no watch.
  return callCore([&] { return Tarvik::shapedSmile(spot, m, maturity, rate, dividend, strikes); });
}

std::vector<double> smile(double spot, const std::vector<double>& model, double maturity, double rate, double dividend,
                          const std::vector<double>& strikes) {
  Tarvik::HestonNumbers m{};
  // Only the first five entries count, so the first five items of calibrate's result can be passed
  // as they are; at() raises on fewer.
  for (std::size_t k = 0; k < 5; ++k) m[k] = model.at(k);
  return callCore([&] { return Tarvik::hestonSmile(spot, m, maturity, rate, dividend, strikes); });
}

}  // namespace

void bindCalibrate(py::module_& module) {
  // start has no default, so a caller without starting values must pass None, while rows may be
  // left out.
  module.def("calibrate", &calibrate, py::arg("spot"), py::arg("maturities"), py::arg("strikes"), py::arg("vols"),
             py::arg("rates"), py::arg("dividends"), py::arg("start"), py::arg("rows") = py::none(),
             "X_BrantelCalibrate's fit: (kappa, theta, sigma, rho, v0, rmse, max_error, quotes, iterations, feller, "
             "residuals, determined (five flags), held bounds (texts), uncompensated (five RMS vol changes)); rows are "
             "the quotes' numbers in the texts (1, 2, ... when None).");
  // pybind11 pairs these names with the C++ parameters by position, so both lists must keep the
  // same order.
  module.def("calibrate_shaped", &calibrateShaped, py::arg("spot"), py::arg("maturities"), py::arg("strikes"),
             py::arg("vols"), py::arg("rates"), py::arg("dividends"), py::arg("breaks"), py::arg("piecewise"),
             py::arg("jumps"), py::arg("start"), py::arg("rows") = py::none(),
             "X_BrantelCalibrate's piecewise or Bates fit: (pieces [(end, kappa, theta, sigma, rho)], v0, jumps "
             "(intensity, mean, vol) or None, rmse, max_error, quotes, iterations, feller, residuals, determined "
             "(eight flags)); piecewise: four flags for kappa, theta, sigma, rho; start: kappa, theta, sigma, rho, v0 "
             "and with jumps intensity, mean, vol.");
  module.def("shaped_smile", &shapedSmile, py::arg("spot"), py::arg("pieces"), py::arg("v0"), py::arg("jumps"),
             py::arg("maturity"), py::arg("rate"), py::arg("dividend"), py::arg("strikes"),
             "The piecewise or Bates model's implied volatilities at the strikes of one maturity.");
  module.def("smile", &smile, py::arg("spot"), py::arg("model"), py::arg("maturity"), py::arg("rate"),
             py::arg("dividend"), py::arg("strikes"),
             "The model's implied volatilities (kappa, theta, sigma, rho, v0) at the strikes of one maturity.");
}

}  // namespace brantel::python
