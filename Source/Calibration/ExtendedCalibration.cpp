/*
 * Fits a model with piecewise numbers, jumps or both to quoted vols, and turns a fitted model into
 * pricing parameters and smiles. The quotes and the shape are checked before the layout is used,
 * because the layout maps between the model's numbers and the unknowns of the least-squares fit.
 * Starts are tried in stages, from the caller's to the Heston fit's to fixed ones, and a later
 * stage runs only while no end is good enough. The stages share one surface fit, the best end so
 * far and the counters, and the result is read from that best end.
 */
#include "Calibration/ExtendedCalibration.h"

#include "Analytic/HestonSlice.h"
#include "Analytic/ImpliedVolatility.h"
#include "Calibration/FitDetermination.h"
#include "Calibration/FitEnd.h"
#include "Calibration/PulledFit.h"
#include "VecMat/ErrorText.h"
#include "VecMat/NumberText.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <memory>
#include <string>

namespace Tarvik {

namespace {

// Gives 0 for no quotes; calibrateShaped runs checkQuotes first, so there the result is positive.
double lastMaturity(const std::vector<MarketQuote>& quotes) {
  double T = 0.0;
  for (const MarketQuote& q : quotes) T = std::max(T, q.maturity);
  return T;
}

// The jumps a start without them takes: -10 % moves, rare and frequent. A
// model of jumps has local minima where δ is 0 (it enters as δ²), which one
// of these can fall into.
struct StartJumps {
  double intensity, mean, vol;
};
constexpr StartJumps startJumps[] = {{0.5, -0.1, 0.1}, {2.0, -0.1, 0.1}};

}  // namespace

// The layout is built only after the breaks have passed, since its count follows from them: two
// breaks with σ alone piecewise give 3 + 3 + 1 = 7 numbers, and 10 with jumps.
void checkShape(const ModelShape& shape, const std::vector<MarketQuote>& quotes) {
  const double last = lastMaturity(quotes);
  const bool piecewise = std::find(shape.piecewise.begin(), shape.piecewise.end(), true) != shape.piecewise.end();
  if (piecewise && shape.breaks.empty()) raiseError("breaks: a piecewise model needs at least one break time");
  double previous = 0.0;
  for (std::size_t i = 0; i < shape.breaks.size(); ++i) {
    const double t = shape.breaks[i];
    // Written as negations so that a NaN fails too. Breaks {1, 0.5} fail at the second, and a
    // break at the last maturity fails because no quote would reach the piece after it.
    if (!(t > previous) || !(t < last)) {
      raiseError("breaks: break time " + std::to_string(i + 1) + " is " + numberText(t) +
                 "; break times must increase, above 0 and below the last maturity (" + numberText(last) + ")");
    }
    previous = t;
  }
  const ShapeLayout layout(shape, last);
  if (layout.count > maxCfNumbers) {
    raiseError("the model has " + std::to_string(layout.count) + " numbers to fit, more than " +
               std::to_string(maxCfNumbers) + ": give fewer break times or fewer piecewise numbers");
  }
  if (static_cast<int>(quotes.size()) < layout.count) {
    raiseError("quotes: the model has " + std::to_string(layout.count) + " numbers to fit and there are only " +
               std::to_string(quotes.size()) + " quotes");
  }
}

// The fit takes the logarithm of κ, θ, σ and v0 and the atanh of ρ, so a value on the edge of its
// domain would start it at infinity.
void checkShapedStart(const ShapedModel& s, const ShapeLayout& layout) {
  if (static_cast<int>(s.pieces.size()) != layout.pieces) {
    raiseError("start: the model has " + std::to_string(layout.pieces) + " pieces, the start " +
               std::to_string(s.pieces.size()));
  }
  auto positive = [](const char* name, double v) {
    if (!(v > 0.0) || !std::isfinite(v)) {
      raiseError(std::string("start: ") + name + " must be a positive number, got " + numberText(v));
    }
  };
  for (const ModelPiece& p : s.pieces) {
    positive("kappa", p.kappa);
    positive("theta", p.theta);
    positive("sigma", p.sigma);
    if (!(p.rho > -1.0 && p.rho < 1.0)) {
      raiseError("start: rho must be between -1 and 1, exclusive, got " + numberText(p.rho));
    }
  }
  positive("v0", s.v0);
  // λ enters the fit as a square, whose slope is 0 at 0, so a start there would have no gradient
  // to move it off. The mean may have either sign or be 0.
  if (layout.jumps) {
    positive("jump_intensity", s.jumpIntensity);
    positive("jump_vol", s.jumpVol);
    if (!std::isfinite(s.jumpMean)) raiseError("start: jump_mean must be a finite number, got " + numberText(s.jumpMean));
  }
}

ShapedCalibrationResult calibrateShaped(double spot, const std::vector<MarketQuote>& quotes, const ModelShape& shape,
                                        const std::optional<ShapedModel>& start, const std::function<bool()>& stop,
                                        const CalibrationSettings& settings) {
  checkQuotes(spot, quotes);
  checkShape(shape, quotes);
  const ShapeLayout layout(shape, lastMaturity(quotes));
  if (start) checkShapedStart(*start, layout);

  ShapedSurfaceFit fit(spot, quotes, layout, settings.quadratureTolerance);
  LeastSquaresSettings lm;
  lm.maxIterations = settings.maxIterations;
  const double count = static_cast<double>(quotes.size());
  FitEnd best;
  bool found = false;
  int iterations = 0, starts = 0, surfaceEvaluations = 0;
  std::optional<Eigen::VectorXd> anchor;  // the first start
  // Fits from one point and keeps the end if it beats the best so far. A pulled run replaces the
  // best outright: it is there to converge, and its RMSE may be the higher one.
  auto run = [&](LeastSquaresProblem& problem, const Eigen::VectorXd& from, const LeastSquaresSettings& with,
                 bool pulled) {
    LeastSquaresOutcome o;
    try {
      o = levenbergMarquardt(problem, from, with, stop);
    } catch (const std::runtime_error&) {
      return;  // the start has no value
    }
    iterations += o.iterations;
    surfaceEvaluations += o.evaluations;
    if (o.interrupted) raiseError("the calibration was interrupted");
    FitEnd e;
    e.y = o.y;
    // Evaluated once more on fit itself: problem may be the pulled one, and the RMSE and the
    // Jacobian kept here must be those of the quotes alone.
    ++surfaceEvaluations;
    if (!fit.evaluate(e.y, e.residuals, e.jacobian)) return;
    e.rmse = std::sqrt(e.residuals.squaredNorm() / count);
    e.fitted = o.converged && fit.uninverted().empty();
    if (pulled || !found || beats(e, best)) {
      found = true;
      best = std::move(e);
    }
  };
  auto tryFrom = [&](const ShapedModel& s) {
    ++starts;
    const Eigen::VectorXd y = layout.unknowns(s);
    if (!anchor) anchor = y;
    run(fit, y, lm, false);
  };
  // Ends the search early; an end that converged with a larger RMSE still lets the later starts
  // run.
  auto good = [&] { return found && best.fitted && best.rmse <= settings.acceptableRmse; };
  if (start) tryFrom(*start);
  if (!good()) {
    // The Heston fit is cheap beside this one and lies near it.
    std::optional<HestonNumbers> heston;
    try {
      heston = calibrateHeston(spot, quotes, std::nullopt, stop, settings).model;
    } catch (const std::runtime_error&) {
      // The exception does not tell a failed fit from an interrupted one, so stop is asked again.
      // A plain failure only costs these starts.
      if (stop && stop()) raiseError("the calibration was interrupted");
    }
    if (heston) {
      for (const StartJumps& j : startJumps) {
        tryFrom(layout.uniform(*heston, j.intensity, j.mean, j.vol));
        // Without jumps uniform ignores the jump numbers, so the second start would repeat the
        // first.
        if (!layout.jumps) break;
      }
    }
  }
  if (!good()) {
    const HestonNumbers h = defaultStart(spot, quotes);
    const HestonNumbers others[] = {h, {1.0, 0.1, 0.5, -0.5, 0.1}, {5.0, h[1], 1.0, -0.7, h[4]}};
    for (const HestonNumbers& s : others) {
      const StartJumps& j = startJumps[0];
      // Asked before each start, so the first good end skips the rest.
      if (!good()) tryFrom(layout.uniform(s, j.intensity, j.mean, j.vol));
    }
  }
  if (found && !best.fitted) {
    // Quotes that leave numbers free let them run off without converging:
    // the fit is done again with a weak pull toward the first start, as the
    // Heston fit's within its bounds.
    PulledFit pulled(fit, *anchor, settings.pull * std::sqrt(count));
    LeastSquaresSettings longer = lm;
    longer.maxIterations = 5 * lm.maxIterations;
    run(pulled, best.y, longer, true);
  }
  if (!found || !best.fitted) {
    raiseError("the calibration did not converge within " + std::to_string(settings.maxIterations) +
               " iterations from any of " + std::to_string(starts) + " starts: the best RMSE reached is " +
               (found ? numberText(best.rmse) : std::string("none (the model had no value)")));
  }

  ShapedCalibrationResult result;
  result.model = layout.model(best.y);
  result.residuals.assign(best.residuals.data(), best.residuals.data() + best.residuals.size());
  const std::vector<double> changes = uncompensatedChanges(best.jacobian);
  for (int j = 0; j < layout.count; ++j) {
    // One loose value marks its whole family: with σ in two pieces, either of them falling short
    // clears the entry for σ.
    if (changes[static_cast<std::size_t>(j)] < settings.determination) {
      result.determined[static_cast<std::size_t>(layout.family(j))] = false;
    }
  }
  result.quotes = quotes.size();
  result.iterations = iterations;
  result.starts = starts;
  result.evaluations = fit.evaluations();
  result.surfaceEvaluations = surfaceEvaluations;
  setResidualFigures(result, count);
  const ModelPiece& p = result.model.pieces.front();
  result.feller = 2.0 * p.kappa * p.theta / (p.sigma * p.sigma);
  return result;
}

HestonParams shapedParams(double spot, double rate, double dividend, const ShapedModel& m) {
  const ModelPiece& p = m.pieces.front();
  HestonParams params = makeHestonParams(spot, rate, dividend, p.kappa, p.theta, p.sigma, p.rho, m.v0);
  // Set only for two pieces or more; a single piece is fully given by the numbers passed above.
  if (m.pieces.size() > 1) params.pieces = std::make_shared<const std::vector<ModelPiece>>(m.pieces);
  params.jumpIntensity = m.jumpIntensity;
  params.jumpMean = m.jumpMean;
  params.jumpVol = m.jumpVol;
  return params;
}

std::vector<double> shapedSmile(double spot, const ShapedModel& model, double maturity, double rate, double dividend,
                                const std::vector<double>& strikes) {
  if (!(spot > 0.0) || !(maturity > 0.0) || !std::isfinite(spot) || !std::isfinite(maturity)) {
    raiseError("the spot and the maturity must be positive numbers");
  }
  if (model.pieces.empty()) raiseError("the model needs at least one piece");
  for (double k : strikes) {
    if (!(k > 0.0) || !std::isfinite(k)) raiseError("the strikes must be positive numbers");
  }
  HestonSlice slice(shapedParams(spot, rate, dividend, model), maturity);
  const double forward = spot * std::exp((rate - dividend) * maturity);
  std::vector<double> vols(strikes.size(), std::numeric_limits<double>::quiet_NaN());
  for (std::size_t j = 0; j < strikes.size(); ++j) {
    // Picks the out-of-the-money side: with a forward of 100, strike 90 is priced as a put, and
    // 100 or 110 as a call.
    const bool call = strikes[j] >= forward;
    try {
      const double price = slice.price(strikes[j], !call).price;
      const double vol = impliedVolatility(price, spot, rate, dividend, maturity, call, strikes[j]);
      if (vol > 0.0) vols[j] = vol;
    } catch (const std::exception&) {
      // no implied volatility: NaN, a gap in the drawing
    }
  }
  return vols;
}

}  // namespace Tarvik
