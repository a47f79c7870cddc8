#pragma once

#include "Calibration/CalibrationQuotes.h"
#include "Calibration/SurfaceSlice.h"

#include <functional>
#include <optional>
#include <vector>

namespace Tarvik {

struct CalibrationResult {
  HestonNumbers model{};          // κ, θ, σ, ρ, v0
  double rmse = 0.0;              // root-mean-square implied-volatility error
  double maxError = 0.0;          // the largest absolute one
  double sumSquares = 0.0;        // Σ (model vol - market vol)²
  std::size_t quotes = 0;
  int iterations = 0;             // Levenberg-Marquardt iterations over every start tried
  int starts = 0;                 // starts tried
  double feller = 0.0;            // 2κθ/σ²
  long long evaluations = 0;      // characteristic-function evaluations (with derivatives)
  int surfaceEvaluations = 0;     // of the residuals with their Jacobian
  std::vector<double> residuals;  // model vol - market vol, one per quote in their order
};

struct CalibrationSettings {
  int maxIterations = 200;  // each start's cap
  // A fit that does not converge, or whose RMSE is above this, ends badly:
  // the other starts are tried too and the best fit is kept.
  double acceptableRmse = 0.02;
  // The quadrature's tolerance relative to each out-of-the-money price.
  double quadratureTolerance = 1e-12;
};

// The start for a surface when the user gives none: the variances of the
// quotes nearest the forward at the first and last maturities as v0 and θ, κ 2,
// σ 0.5, ρ -0.5 (a usual equity skew).
HestonNumbers defaultStart(double spot, const std::vector<MarketQuote>& quotes);

// Throws std::runtime_error naming the row of start that is out of its domain.
void checkStart(const HestonNumbers& start);

// The least-squares fit of the model's implied volatilities to the quotes'
// (VolSurfaceFit.h) by Levenberg-Marquardt with the analytic Jacobian from
// start, or from defaultStart; where that ends badly, from the further starts
// too. stop is asked between iterations ("the calibration was interrupted").
// Throws std::runtime_error for bad quotes (checkQuotes) or start, and when no
// start converges within the cap (the text gives the best RMSE reached).
CalibrationResult calibrateHeston(double spot, const std::vector<MarketQuote>& quotes,
                                  const std::optional<HestonNumbers>& start, const std::function<bool()>& stop,
                                  const CalibrationSettings& settings = {});

}  // namespace Tarvik
