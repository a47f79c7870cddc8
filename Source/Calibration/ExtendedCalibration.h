#pragma once

#include "Calibration/ExtendedModel.h"
#include "Calibration/HestonCalibration.h"

#include <functional>
#include <optional>
#include <vector>

namespace Tarvik {

// The fit of a shaped model (ExtendedModel.h): piecewise κ, θ, σ, ρ, Bates's
// jumps, or both.
struct ShapedCalibrationResult {
  ShapedModel model;
  double rmse = 0.0, maxError = 0.0, sumSquares = 0.0;  // as CalibrationResult's
  std::size_t quotes = 0;
  int iterations = 0, starts = 0, surfaceEvaluations = 0;
  long long evaluations = 0;
  double feller = 0.0;            // 2κθ/σ² of the first piece
  std::vector<double> residuals;  // model vol - market vol, one per quote in their order
  // For each of κ, θ, σ, ρ, v0, λ, ν, δ: false where the quotes leave one of
  // its values free (FitDetermination.h), as CalibrationResult's determined.
  std::array<bool, 8> determined{true, true, true, true, true, true, true, true};
};

// Throws std::runtime_error for a shape the quotes cannot fit: break times
// that are not increasing numbers between 0 and the last maturity, piecewise
// numbers without a break, more numbers to fit than maxCfNumbers or than quotes.
void checkShape(const ModelShape& shape, const std::vector<MarketQuote>& quotes);

// Throws std::runtime_error naming the number of start out of its domain or a
// count of pieces other than the shape's.
void checkShapedStart(const ShapedModel& start, const ShapeLayout& layout);

// The least-squares fit of the shaped model's implied volatilities to the
// quotes by Levenberg-Marquardt with the analytic Jacobian, as
// calibrateHeston's. From start where given; where there is none, or its fit
// ends badly, also from the Heston fit of the quotes (every piece its numbers;
// jumps of ν -0.1, δ 0.1 at λ 0.5 and at λ 2) and, where those end badly, from
// further starts; the best fit is kept. Where none converged (quotes that
// leave numbers free let them run off) the best is fitted again with the
// settings' pull toward the first start (PulledFit.h). No bounds hold these
// models.
// Throws std::runtime_error for bad quotes, shape or start, and when no start
// converges within the cap.
ShapedCalibrationResult calibrateShaped(double spot, const std::vector<MarketQuote>& quotes, const ModelShape& shape,
                                        const std::optional<ShapedModel>& start, const std::function<bool()>& stop,
                                        const CalibrationSettings& settings = {});

// The shaped model's Black implied volatility at each strike of one maturity
// (of the out-of-the-money option, priced by HestonSlice.h), NaN where its
// price has none. For drawing a fit against its quotes.
std::vector<double> shapedSmile(double spot, const ShapedModel& model, double maturity, double rate, double dividend,
                                const std::vector<double>& strikes);

// The pricing record of a shaped model (its pieces and jumps) on a flat market.
HestonParams shapedParams(double spot, double rate, double dividend, const ShapedModel& model);

}  // namespace Tarvik
