/*
 * Fits the Heston model to quotes by a local least-squares run from one start and, where that ends
 * badly, from several more, keeping the best end. The runs share one VolSurfaceFit, and a run's
 * end point is evaluated again to collect its residuals, Jacobian and missed quotes. If the best
 * point lies outside the bounds, a pulled fit within them replaces it. The final Jacobian, reduced
 * to the numbers no bound holds, then decides which numbers are determined.
 */
#include "Calibration/HestonCalibration.h"

#include "Calibration/BoundedFit.h"
#include "Calibration/FitEnd.h"
#include "Calibration/FitDetermination.h"
#include "Calibration/PulledFit.h"
#include "Calibration/VolSurfaceFit.h"
#include "VecMat/ErrorText.h"
#include "VecMat/NumberText.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace Tarvik {

namespace {

// The variance of the quote nearest the forward at the first or last maturity.
double atTheMoneyVariance(double spot, const std::vector<MarketQuote>& quotes, bool last) {
  double maturity = quotes.front().maturity;
  for (const MarketQuote& q : quotes) maturity = last ? std::max(maturity, q.maturity) : std::min(maturity, q.maturity);
  double best = std::numeric_limits<double>::infinity();
  double vol = quotes.front().vol;
  for (const MarketQuote& q : quotes) {
    if (q.maturity != maturity) continue;
    // The distance is |ln(F/K)| with the forward F = S·e^((r-q)T): for spot 100, strike 102, r - q
    // = 0.02 and T = 1 it is |-0.0198 + 0.02|, about 0.0002.
    const double distance = std::fabs(std::log(spot / q.strike) + (q.rate - q.dividend) * q.maturity);
    if (distance < best) {
      best = distance;
      vol = q.vol;
    }
  }
  return vol * vol;
}

}  // namespace

HestonNumbers defaultStart(double spot, const std::vector<MarketQuote>& quotes) {
  return {2.0, atTheMoneyVariance(spot, quotes, true), 0.5, -0.5, atTheMoneyVariance(spot, quotes, false)};
}

void checkStart(const HestonNumbers& s) {
  const char* names[5] = {"kappa", "theta", "sigma", "rho", "v0"};
  for (int k = 0; k < 5; ++k) {
    // NaN fails these comparisons and is refused; the ends ±1 are excluded because atanh ρ is
    // infinite there.
    const bool ok = k == 3 ? s[k] > -1.0 && s[k] < 1.0 : s[k] > 0.0 && std::isfinite(s[k]);
    if (!ok) {
      raiseError(std::string("start: ") + names[k] + " (row " + std::to_string(k + 1) + ") must be " +
                 (k == 3 ? "between -1 and 1, exclusive" : "a positive number") + ", got " + numberText(s[k]));
    }
  }
}

CalibrationResult calibrateHeston(double spot, const std::vector<MarketQuote>& quotes,
                                  const std::optional<HestonNumbers>& start, const std::function<bool()>& stop,
                                  const CalibrationSettings& settings) {
  checkQuotes(spot, quotes);
  if (start) checkStart(*start);
  const HestonNumbers first = start ? *start : defaultStart(spot, quotes);
  const double v0 = first[4];
  const double theta = first[1];
  const HestonNumbers others[] = {
      {1.0, 0.1, 0.5, -0.5, 0.1}, {5.0, theta, 1.0, -0.7, v0}, {0.5, theta, 0.3, 0.0, v0}, {2.0, theta, 0.5, -0.5, v0}};

  VolSurfaceFit fit(spot, quotes, settings.quadratureTolerance);
  LeastSquaresSettings lm;
  lm.maxIterations = settings.maxIterations;
  const double count = static_cast<double>(quotes.size());
  struct End : FitEnd {
    std::optional<std::size_t> missed;  // the place of a quote without an implied volatility
  };
  End best;
  bool found = false;
  int iterations = 0, starts = 0, surfaceEvaluations = 0;
  // Evaluates the plain fit at y, since an outcome carries neither the Jacobian nor the quotes
  // that missed. Where the model has no value the end keeps its infinite RMSE and stays unfitted.
  auto endAt = [&](const Eigen::VectorXd& y, bool converged) {
    End e;
    e.y = y;
    ++surfaceEvaluations;
    if (!fit.evaluate(y, e.residuals, e.jacobian)) return e;
    e.rmse = std::sqrt(e.residuals.squaredNorm() / count);
    if (!fit.uninverted().empty()) e.missed = fit.uninverted().front();
    e.fitted = converged && !e.missed;
    return e;
  };
  // One fit's run; nullopt where its start has no value.
  auto run = [&](const std::function<LeastSquaresOutcome()>& fitting) -> std::optional<LeastSquaresOutcome> {
    LeastSquaresOutcome o;
    try {
      o = fitting();
    } catch (const std::runtime_error&) {
      return std::nullopt;
    }
    iterations += o.iterations;
    surfaceEvaluations += o.evaluations;
    // Raised outside the try block, so that an interruption ends the whole calibration and is not
    // taken for a start without a value.
    if (o.interrupted) raiseError("the calibration was interrupted");
    return o;
  };
  auto tryFrom = [&](const HestonNumbers& s) {
    ++starts;
    const std::optional<LeastSquaresOutcome> o =
        run([&] { return levenbergMarquardt(fit, unknownsFromModel(s), lm, stop); });
    if (!o) return;  // the next start
    End e = endAt(o->y, o->converged);
    // An end without a value has the same infinite RMSE as the empty best and would not beat it;
    // found lets the first end in, so that best.y is filled before the bounds check below.
    if (!found || beats(e, best)) {
      found = true;
      best = std::move(e);
    }
  };
  tryFrom(first);
  if (!best.fitted || best.rmse > settings.acceptableRmse) {
    for (const HestonNumbers& s : others) {
      // With no start given, first equals the last of these, which would only repeat the same run.
      if (s != first) tryFrom(s);
    }
  }
  auto noFit = [&]() {
    std::string text = "the calibration did not converge within " + std::to_string(settings.maxIterations) +
                       " iterations from any of " + std::to_string(starts) + " starts: the best RMSE reached is " +
                       (found ? numberText(best.rmse) : std::string("none (the model had no value)"));
    if (found && best.missed) {
      text += ", where the model's price of quotes row " + std::to_string(quotes[*best.missed].row) +
              " has no implied volatility";
    }
    raiseError(text);
  };
  if (!found) noFit();

  // A fit that ran off is re-fitted within the bounds and pulled weakly
  // toward the first start, so that what the quotes leave free settles
  // instead of running off (a unit of an unknown from the start costs
  // settings.pull of RMS vol error).
  unsigned held = 0;
  if (exceededBounds(best.y, settings.bounds) != 0) {
    PulledFit pulled(fit, unknownsFromModel(first), settings.pull * std::sqrt(count));
    LeastSquaresSettings bounded = lm;
    bounded.maxIterations = 5 * lm.maxIterations;  // one run, where the starts had five
    const std::optional<LeastSquaresOutcome> o = run([&] {
      return boundedLevenbergMarquardt(pulled, best.y, settings.bounds, bounded, stop);
    });
    // Cleared first, so that a re-fit whose start has no value ends in noFit rather than returning
    // the point beyond the bounds.
    best.fitted = false;
    if (o) {
      // The end is taken from the plain fit, so its RMSE and Jacobian leave the pull out.
      best = endAt(o->y, o->converged);
      held = activeBounds(o->y, settings.bounds);
    }
  }
  if (!best.fitted) noFit();

  CalibrationResult result;
  result.model = modelFromUnknowns(best.y);
  result.residuals.assign(best.residuals.data(), best.residuals.data() + best.residuals.size());
  // Which numbers the quotes determine, given those the bounds hold.
  const HeldBounds heldAt(settings.bounds, held);
  // By the chain rule J·slope is the Jacobian in the free numbers alone: where a held bound ties σ
  // to κ and θ, the columns of κ and θ include the change of σ they bring about.
  const std::vector<double> changes = uncompensatedChanges(best.jacobian * heldAt.slope());
  const std::array<bool, 5> fixed = heldAt.heldNumbers();
  for (int k = 0; k < 5; ++k) result.determined[static_cast<std::size_t>(k)] = !fixed[static_cast<std::size_t>(k)];
  for (std::size_t j = 0; j < changes.size(); ++j) {
    // Column j belongs to the j-th free number, not to number j: with κ alone held, column 0 is
    // θ's.
    const auto k = static_cast<std::size_t>(heldAt.freeNumbers()[j]);
    result.uncompensated[k] = changes[j];
    result.determined[k] = changes[j] >= settings.determination;
  }
  result.heldBounds = held;
  result.quotes = quotes.size();
  result.iterations = iterations;
  result.starts = starts;
  result.evaluations = fit.evaluations();
  result.surfaceEvaluations = surfaceEvaluations;
  setResidualFigures(result, count);
  const auto& m = result.model;
  result.feller = 2.0 * m[0] * m[1] / (m[2] * m[2]);
  return result;
}

}  // namespace Tarvik
