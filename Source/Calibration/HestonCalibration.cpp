#include "Calibration/HestonCalibration.h"

#include "Calibration/VolSurfaceFit.h"
#include "VecMat/ErrorText.h"
#include "VecMat/NumberText.h"

#include <algorithm>
#include <cmath>
#include <limits>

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
  CalibrationResult best;
  bool found = false, foundConverged = false;
  double bestRmse = std::numeric_limits<double>::infinity();
  int iterations = 0, starts = 0, surfaceEvaluations = 0;
  auto tryFrom = [&](const HestonNumbers& s) {
    ++starts;
    LeastSquaresOutcome o;
    try {
      o = levenbergMarquardt(fit, unknownsFromModel(s), lm, stop);
    } catch (const std::runtime_error&) {
      return;  // no value at this start: the next one
    }
    iterations += o.iterations;
    surfaceEvaluations += o.evaluations;
    if (o.interrupted) raiseError("the calibration was interrupted");
    const double rmse = std::sqrt(2.0 * o.cost / count);
    // A converged fit beats any that did not; among equals the lower RMSE wins.
    if (!found || (o.converged && !foundConverged) || (o.converged == foundConverged && rmse < bestRmse)) {
      found = true;
      foundConverged = o.converged;
      bestRmse = rmse;
      best.model = modelFromUnknowns(o.y);
      best.residuals.assign(o.residuals.data(), o.residuals.data() + o.residuals.size());
    }
  };
  tryFrom(first);
  if (!foundConverged || bestRmse > settings.acceptableRmse) {
    for (const HestonNumbers& s : others) {
      if (s != first) tryFrom(s);
    }
  }
  if (!foundConverged) {
    raiseError("the calibration did not converge within " + std::to_string(settings.maxIterations) +
               " iterations from any of " + std::to_string(starts) + " starts: the best RMSE reached is " +
               (found ? numberText(bestRmse) : std::string("none (the model had no value)")));
  }
  best.quotes = quotes.size();
  best.iterations = iterations;
  best.starts = starts;
  best.evaluations = fit.evaluations();
  best.surfaceEvaluations = surfaceEvaluations;
  best.sumSquares = 0.0;
  best.maxError = 0.0;
  for (double r : best.residuals) {
    best.sumSquares += r * r;
    best.maxError = std::max(best.maxError, std::fabs(r));
  }
  best.rmse = std::sqrt(best.sumSquares / count);
  const auto& m = best.model;
  best.feller = 2.0 * m[0] * m[1] / (m[2] * m[2]);
  return best;
}

}  // namespace Tarvik
