#pragma once

#include "Calibration/CalibrationQuotes.h"
#include "Calibration/ModelBounds.h"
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
  int iterations = 0;             // Levenberg-Marquardt iterations over every start tried and the re-fit
  int starts = 0;                 // starts tried
  double feller = 0.0;            // 2κθ/σ²
  long long evaluations = 0;      // characteristic-function evaluations (with derivatives)
  int surfaceEvaluations = 0;     // of the residuals with their Jacobian
  std::vector<double> residuals;  // model vol - market vol, one per quote in their order
  // Whether the quotes pin each of κ, θ, σ, ρ, v0 down (FitDetermination.h):
  // false for a number held at a bound and for one whose unit change (an
  // e-fold; a unit of atanh ρ) moves the RMS vol error by less than the
  // settings' determination once the other free numbers have re-fitted.
  std::array<bool, 5> determined{true, true, true, true, true};
  // That RMS change for each number, 0 for one held at a bound.
  std::array<double, 5> uncompensated{};
  unsigned heldBounds = 0;  // ModelBound bits: the bounds the model lies on, after a re-fit within them
};

struct CalibrationSettings {
  int maxIterations = 200;  // each start's cap
  // A fit that does not converge, or whose RMSE is above this, ends badly:
  // the other starts are tried too and the best fit is kept.
  double acceptableRmse = 0.02;
  // The quadrature's tolerance relative to each out-of-the-money price.
  double quadratureTolerance = quotePriceTolerance;
  // The bounds a fit that runs off is held to (a fit inside them is not touched).
  ModelBounds bounds;
  // A fit that ran off is re-fitted with a pull toward the first start: a unit
  // of any unknown (an e-fold of κ, θ, σ, v0; a unit of atanh ρ) away from it
  // costs this much RMS vol error (0.01 vol points).
  double pull = 1e-3;
  // A number whose e-fold moves the RMS vol error by less than this (0.1 vol
  // points), the others re-fitted, is one the quotes do not determine.
  double determination = 1e-3;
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
// too. A start's fit counts only where it converged with an implied
// volatility for every quote's model price (else its residuals would be
// price errors, or nothing, where it missed). Where the best fit lies beyond
// the settings' bounds it is re-fitted within them (BoundedFit.h) with the
// settings' pull toward the first start; heldBounds are those it ends on.
// Then which numbers the quotes determine. A fit inside the bounds is the
// plain least-squares one.
// stop is asked between iterations ("the calibration was interrupted").
// Throws std::runtime_error for bad quotes (checkQuotes) or start, and when no
// start converges within the cap (the text gives the best RMSE reached).
CalibrationResult calibrateHeston(double spot, const std::vector<MarketQuote>& quotes,
                                  const std::optional<HestonNumbers>& start, const std::function<bool()>& stop,
                                  const CalibrationSettings& settings = {});

}  // namespace Tarvik
