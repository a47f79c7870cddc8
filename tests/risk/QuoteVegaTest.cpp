// The price's sensitivity to each quote through the fitted model, against
// bump-and-recalibrate on the DAX surface: one quote's vol moved by ±1e-4,
// the fit run again to its optimum from the first one's, the price's central
// difference; and the sum against the whole surface moved by ±1e-4.
#include <gtest/gtest.h>

#include <Eigen/Dense>

#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "Calibration/DaxSurface.h"
#include "Calibration/HestonCalibration.h"
#include "Calibration/VolSurfaceFit.h"
#include "VecMat/Matrix.h"
#include "request/QuoteVega.h"
#include "request/RiskRequest.h"

namespace Tarvik {
namespace {

const auto never = [] { return false; };

struct Option {
  const char* what;
  const char* product;
  double maturity, rate, dividend;
  int callPut;
  double strike, lower, upper;
};

MatrixPtr modelRange(const Option& o, const HestonNumbers& fit) {
  const double rows[] = {daxSpot, o.rate, o.dividend, o.maturity, fit[0], fit[1], fit[2], fit[3], fit[4]};
  MatrixPtr m = makeMatrix(9, 1);
  for (std::size_t i = 0; i < 9; ++i) {
    (*m)(i, 0) = rows[i];
  }
  return m;
}

RiskResult riskOf(const Option& o, const HestonNumbers& fit) {
  return riskRequest(o.product, modelRange(o, fit), nullptr, o.callPut, o.strike, o.lower, o.upper, 0, never);
}

// The fit ends where a step gains less than 1e-12 of the cost; a bump's
// difference needs the optimum itself (measured on the first quote: 24.444 at
// ±1e-5, 24.758 at ±1e-4, 24.784 at ±1e-3, the fit's stop over the bump), so
// Gauss-Newton steps follow it until they move no number by 1e-11 of itself (the quadrature's 1e-12 leaves
// no finer optimum).
HestonNumbers polished(const std::vector<MarketQuote>& quotes, HestonNumbers model) {
  VolSurfaceFit surface(daxSpot, quotes);
  for (int k = 0; k < 100; ++k) {
    Eigen::VectorXd r;
    Eigen::MatrixXd j;
    if (!surface.evaluateModel(model, r, j)) {
      ADD_FAILURE() << "no implied volatility at some quote";
      return model;
    }
    const Eigen::VectorXd step = j.colPivHouseholderQr().solve(-r);
    double largest = 0.0;
    for (int i = 0; i < 5; ++i) {
      model[i] += step[i];
      largest = std::max(largest, std::fabs(step[i]) / std::max(std::fabs(model[i]), 1e-2));
    }
    if (largest < 1e-11) {
      return model;
    }
  }
  ADD_FAILURE() << "Gauss-Newton did not settle";
  return model;
}

// The price under the model refitted to the quotes, from the first optimum.
double refittedPrice(const Option& o, const std::vector<MarketQuote>& quotes, const HestonNumbers& start) {
  const CalibrationResult fit = calibrateHeston(daxSpot, quotes, start, never);
  return riskOf(o, polished(quotes, fit.model)).price;
}

class QuoteVega : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    quotes_ = new std::vector<MarketQuote>(daxQuotes());
    fit_ = new CalibrationResult(calibrateHeston(daxSpot, *quotes_, std::nullopt, never));
    fit_->model = polished(*quotes_, fit_->model);
  }
  static void TearDownTestSuite() {
    delete quotes_;
    delete fit_;
  }
  static std::vector<MarketQuote>* quotes_;
  static CalibrationResult* fit_;

  std::vector<double> ours(const Option& o, FitCurvature curvature = FitCurvature::full) const {
    const RiskResult r = riskOf(o, fit_->model);
    return quoteSensitivities(daxSpot, *quotes_, *fit_, {r.byKappa, r.byTheta, r.bySigma, r.byRho, r.byV0},
                              curvature);
  }
};

std::vector<MarketQuote>* QuoteVega::quotes_ = nullptr;
CalibrationResult* QuoteVega::fit_ = nullptr;

constexpr double bump = 1e-4;

const Option atTheMoney{"at-the-money call", "Vanilla", 1.0, 0.03, 0.0, 1, daxSpot, 0, 0};

TEST_F(QuoteVega, EachQuoteAgainstBumpAndRecalibrate) {
  ASSERT_EQ(fit_->heldBounds, 0u);
  const std::vector<double> byQuote = ours(atTheMoney);
  ASSERT_EQ(byQuote.size(), quotes_->size());
  // The largest, and quotes of the short and long end, in and out of the money.
  std::vector<std::size_t> picked{0, quotes_->size() / 2, quotes_->size() - 1};
  std::size_t largest = 0;
  for (std::size_t j = 0; j < byQuote.size(); ++j) {
    if (std::fabs(byQuote[j]) > std::fabs(byQuote[largest])) largest = j;
  }
  picked.push_back(largest);
  for (std::size_t j : picked) {
    std::vector<MarketQuote> up = *quotes_;
    std::vector<MarketQuote> down = *quotes_;
    up[j].vol += bump;
    down[j].vol -= bump;
    const double reference =
        (refittedPrice(atTheMoney, up, fit_->model) - refittedPrice(atTheMoney, down, fit_->model)) / (2 * bump);
    EXPECT_NEAR(byQuote[j], reference, 1e-3 * std::fabs(reference) + 1e-6 * std::fabs(byQuote[largest]))
        << "quote of row " << (*quotes_)[j].row;
  }
}

TEST_F(QuoteVega, TheSumIsTheParallelShift) {
  const std::vector<double> byQuote = ours(atTheMoney);
  std::vector<MarketQuote> up = *quotes_;
  std::vector<MarketQuote> down = *quotes_;
  for (std::size_t j = 0; j < up.size(); ++j) {
    up[j].vol += bump;
    down[j].vol -= bump;
  }
  const double parallel =
      (refittedPrice(atTheMoney, up, fit_->model) - refittedPrice(atTheMoney, down, fit_->model)) / (2 * bump);
  const double sum = std::accumulate(byQuote.begin(), byQuote.end(), 0.0);
  EXPECT_NEAR(sum, parallel, 1e-3 * std::fabs(parallel));
}

// A barrier on the scheme: its model sensitivities are the frozen grid's
// bumps, so the refitted models are priced on that grid too (FrozenGridPrices:
// the grid of the price, not one placed anew for each model, whose own error
// moves with the model by more than 1e-3 of these slopes).
TEST_F(QuoteVega, BarrierAgainstBumpAndRecalibrateOnTheFrozenGrid) {
  const Option barrier{"down-and-out put", "Barrier", 1.0, 0.03, 0.0, 0, daxSpot, 0.8 * daxSpot, 0};
  const MatrixPtr grid = makeMatrix(3, 1);
  (*grid)(0, 0) = 32;
  (*grid)(1, 0) = 100;
  (*grid)(2, 0) = 80;
  const RiskResult r = riskRequest(barrier.product, modelRange(barrier, fit_->model), grid, barrier.callPut,
                                   barrier.strike, barrier.lower, barrier.upper, 0, never);
  ASSERT_FALSE(r.formula);
  const std::vector<double> byQuote =
      quoteSensitivities(daxSpot, *quotes_, *fit_, {r.byKappa, r.byTheta, r.bySigma, r.byRho, r.byV0});
  std::size_t largest = 0;
  for (std::size_t j = 0; j < byQuote.size(); ++j) {
    if (std::fabs(byQuote[j]) > std::fabs(byQuote[largest])) largest = j;
  }
  // The largest quote's, and all quotes at once (the sum).
  FrozenGridPrices refitted;
  for (const bool all : {false, true}) {
    for (const double shift : {bump, -bump}) {
      std::vector<MarketQuote> moved = *quotes_;
      for (std::size_t j = 0; j < moved.size(); ++j) {
        if (all || j == largest) moved[j].vol += shift;
      }
      const CalibrationResult fit = calibrateHeston(daxSpot, moved, fit_->model, never);
      refitted.models.push_back(polished(moved, fit.model));
    }
  }
  riskRequest(barrier.product, modelRange(barrier, fit_->model), grid, barrier.callPut, barrier.strike,
              barrier.lower, barrier.upper, 0, never, "", {}, {}, &refitted);
  ASSERT_EQ(refitted.prices.size(), 4u);
  const double one = (refitted.prices[0] - refitted.prices[1]) / (2 * bump);
  const double parallel = (refitted.prices[2] - refitted.prices[3]) / (2 * bump);
  EXPECT_NEAR(byQuote[largest], one, 1e-3 * std::fabs(one)) << "quote of row " << (*quotes_)[largest].row;
  const double sum = std::accumulate(byQuote.begin(), byQuote.end(), 0.0);
  EXPECT_NEAR(sum, parallel, 1e-3 * std::fabs(parallel));
}

// Why the second-order term: on the DAX fit (residuals up to a few vol points)
// JᵀJ alone is off by far more than the 1e-3 asked (measured: 11.3 on the
// largest sensitivity of 39.9), and the bumps above agree with the full one.
TEST_F(QuoteVega, GaussNewtonAloneIsNotTheOptimumsMove) {
  const std::vector<double> full = ours(atTheMoney);
  const std::vector<double> gaussNewton = ours(atTheMoney, FitCurvature::gaussNewton);
  double largest = 0.0, gap = 0.0;
  for (std::size_t j = 0; j < full.size(); ++j) {
    largest = std::max(largest, std::fabs(full[j]));
    gap = std::max(gap, std::fabs(full[j] - gaussNewton[j]));
  }
  EXPECT_GT(gap, 0.1 * largest);
}

}  // namespace
}  // namespace Tarvik
