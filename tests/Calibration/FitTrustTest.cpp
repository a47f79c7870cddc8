// What a fit's result can be trusted for: its residuals are the model's implied
// volatilities (priced by the formula, not the fit's own quadrature) less the
// quotes', so a fit it did not make never reads as one; what the quotes leave
// free is said; a fit that runs off is held at the bounds; and the model it
// returns prices an American on the scheme.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "Analytic/HestonSlice.h"
#include "Analytic/ImpliedVolatility.h"
#include "Calibration/HestonCalibration.h"
#include "Calibration/VolSurfaceFit.h"
#include "DaxSurface.h"
#include "products/HestonParams.h"
#include "request/PriceWithGreeksRequest.h"
#include "request/RequestRanges.h"

namespace Tarvik {
namespace {

std::vector<MarketQuote> daxMaturity(double maturity) {
  std::vector<MarketQuote> out;
  for (const MarketQuote& q : daxQuotes()) {
    if (q.maturity == maturity) out.push_back(q);
  }
  return out;
}

std::vector<double> daxMaturities() {
  std::set<double> out;
  for (const MarketQuote& q : daxQuotes()) out.insert(q.maturity);
  return {out.begin(), out.end()};
}

// The DAX strikes and maturities with one vol for all.
std::vector<MarketQuote> flatDax(double vol) {
  std::vector<MarketQuote> out = daxQuotes();
  for (MarketQuote& q : out) q.vol = vol;
  return out;
}

// The model's implied volatility of each quote's out-of-the-money option, by
// the formula's pricer and the implied-volatility inversion.
std::vector<double> formulaVols(double spot, const HestonNumbers& m, const std::vector<MarketQuote>& quotes) {
  std::vector<double> vols;
  for (const MarketQuote& q : quotes) {
    const HestonParams model = makeHestonParams(spot, q.rate, q.dividend, m[0], m[1], m[2], m[3], m[4]);
    HestonSlice slice(model, q.maturity, 1e-14);
    const double forward = spot * std::exp((q.rate - q.dividend) * q.maturity);
    const bool call = q.strike >= forward;
    const double price = slice.price(q.strike, !call).price;
    vols.push_back(impliedVolatility(price, spot, q.rate, q.dividend, q.maturity, call, q.strike));
  }
  return vols;
}

struct Surface {
  const char* name;
  double spot;
  std::vector<MarketQuote> quotes;
  std::optional<HestonNumbers> start;
};

// Surfaces that a Heston model fits, fits only in part, or does not pin down.
std::vector<Surface> surfaces() {
  std::vector<Surface> out = {
      {"dax", daxSpot, daxQuotes(), {}},
      {"dax one maturity", daxSpot, daxMaturity(daxMaturities()[3]), {}},
      {"flat 500 %", daxSpot, flatDax(5.0), {}},
      {"flat 25 %", daxSpot, flatDax(0.25), {}},
  };
  // Five quotes from the start a percentage surface took before it was refused
  // (v0 = θ = 625, no model price with an implied volatility).
  std::vector<MarketQuote> five;
  const double vols[5] = {0.3, 0.27, 0.25, 0.24, 0.24};
  for (int i = 0; i < 5; ++i) five.push_back({1.0, 80.0 + 10 * i, vols[i], 0.0, 0.0, static_cast<std::size_t>(i + 1)});
  out.push_back({"from a start without vols", 100.0, five, HestonNumbers{2, 625, 0.5, -0.5, 625}});
  // Total variance 200 times higher one year later: no Heston model comes near.
  five.back() = {2.0, 120.0, 2.5, 0.0, 0.0, 5};
  out.push_back({"no Heston fit", 100.0, five, {}});
  return out;
}

TEST(FitTrust, ResidualsAreTheFormulasVolsLessTheQuotes) {
  for (const Surface& s : surfaces()) {
    const CalibrationResult fit = calibrateHeston(s.spot, s.quotes, s.start, {});
    const std::vector<double> vols = formulaVols(s.spot, fit.model, s.quotes);
    double squares = 0.0;
    for (std::size_t i = 0; i < s.quotes.size(); ++i) {
      EXPECT_NEAR(fit.residuals[i], vols[i] - s.quotes[i].vol, 1e-8) << s.name << ": quote " << i;
      squares += (vols[i] - s.quotes[i].vol) * (vols[i] - s.quotes[i].vol);
    }
    const double rmse = std::sqrt(squares / static_cast<double>(s.quotes.size()));
    EXPECT_NEAR(fit.rmse, rmse, 1e-9) << s.name;
    EXPECT_GT(fit.rmse, 0.0) << s.name;
    std::printf("%-26s rmse %.3g kappa %.4g theta %.4g sigma %.4g rho %.4g v0 %.4g held %u\n", s.name, fit.rmse,
                fit.model[0], fit.model[1], fit.model[2], fit.model[3], fit.model[4], fit.heldBounds);
  }
}

// Where the model's price has no implied volatility, the residual is the price
// error over the market's vega: large, never the 0 that two prices at their
// bound used to give.
TEST(FitTrust, AModelPriceWithoutAVolIsAFarMiss) {
  const std::vector<MarketQuote> quotes = daxQuotes();
  VolSurfaceFit fit(daxSpot, quotes);
  Eigen::VectorXd residuals;
  Eigen::MatrixXd jacobian;
  ASSERT_TRUE(fit.evaluateModel({2.0, 625.0, 0.5, -0.5, 625.0}, residuals, jacobian));
  // About half the prices are at their bound in double precision.
  EXPECT_GT(fit.uninverted().size(), quotes.size() / 3);
  for (Eigen::Index i = 0; i < residuals.size(); ++i) EXPECT_GT(residuals[i], 0.5) << "quote " << i;
  ASSERT_TRUE(fit.evaluateModel({15.66277, 0.07459126, 3.361928, -0.5114913, 0.1956615}, residuals, jacobian));
  EXPECT_TRUE(fit.uninverted().empty());
}

bool within(const HestonNumbers& m, const ModelBounds& b) {
  const double feller = 2 * m[0] * m[1] / (m[2] * m[2]);
  const double slack = 1 + 1e-9;
  return m[0] <= b.kappaCap * slack && m[0] * slack >= b.kappaFloor && m[2] <= b.sigmaCap * slack &&
         feller <= b.fellerCap * slack && feller * slack >= b.fellerFloor && m[1] <= b.thetaCap * slack &&
         m[4] <= b.v0Cap * slack && m[4] * slack >= b.v0Floor;
}

// One maturity leaves κ, θ and σ trading off (to 1e-10 of a vol at the least-
// squares fit, which runs off to κ 256 and σ 24 at 42 days); the whole surface
// pins every number down, its least by 0.014 of RMS vol an e-fold.
TEST(FitTrust, WhatTheQuotesDoNotDetermineIsSaid) {
  const CalibrationResult dax = calibrateHeston(daxSpot, daxQuotes(), {}, {});
  for (int k = 0; k < 5; ++k) {
    EXPECT_TRUE(dax.determined[static_cast<std::size_t>(k)]) << "number " << k;
    EXPECT_GT(dax.uncompensated[static_cast<std::size_t>(k)], 1e-2) << "number " << k;
  }
  EXPECT_EQ(dax.heldBounds, 0u);
  const ModelBounds bounds;
  for (double maturity : daxMaturities()) {
    const CalibrationResult fit = calibrateHeston(daxSpot, daxMaturity(maturity), {}, {});
    EXPECT_FALSE(fit.determined[0]) << "maturity " << maturity;
    EXPECT_FALSE(fit.determined[1]) << "maturity " << maturity;
    EXPECT_TRUE(within(fit.model, bounds)) << "maturity " << maturity;
  }
}

// A flat surface is Black-Scholes: σ runs to 0 with κ free (κ to 1e13 at
// 500 % before the bounds). Re-fitted within them, the fit keeps the level and
// says what is left free: κ at 25 %; at 500 %, where the Feller ratio's cap
// and θ's hold, θ and σ.
TEST(FitTrust, AFlatSurfaceKeepsItsLevelAndSaysWhatIsFree) {
  const ModelBounds bounds;
  for (double vol : {0.25, 5.0}) {
    const CalibrationResult fit = calibrateHeston(daxSpot, flatDax(vol), {}, {});
    EXPECT_TRUE(within(fit.model, bounds)) << vol;
    EXPECT_NEAR(fit.model[4], vol * vol, 1e-2 * vol * vol) << vol;
    EXPECT_LT(fit.rmse, 1e-3) << vol;
    const std::array<bool, 5> free = {!fit.determined[0], !fit.determined[1], !fit.determined[2], false, false};
    EXPECT_EQ(free, vol < 1 ? (std::array<bool, 5>{true, false, false, false, false})
                            : (std::array<bool, 5>{false, true, true, false, false}))
        << vol;
    EXPECT_TRUE(fit.determined[3] && fit.determined[4]) << vol;
    EXPECT_EQ(fit.heldBounds, vol < 1 ? 0u : (fellerBound | thetaBound)) << vol;
  }
}

// The model a fit returns, linked into a model range, prices an American put
// through X_BrantelPrice's request at the default accuracy: a finite price
// within it, above the European (the formula's) and the exercise value. The
// one-maturity and flat fits are the bounded re-fits (κ 124.6, σ 23.4 and
// κ 13463 before the bounds).
TEST(FitTrust, TheFittedModelPricesAnAmerican) {
  struct Case {
    const char* name;
    double spot;
    std::vector<MarketQuote> quotes;
    double maturity, rate, strike;
  };
  const Case cases[] = {
      {"dax", daxSpot, daxQuotes(), 1.4383561643835616, 0.038608379888268082, 5000},
      {"dax one maturity", daxSpot, daxMaturity(daxMaturities()[3]), daxMaturities()[3], 0.0355, 4500},
      {"flat 25 %", daxSpot, flatDax(0.25), 1.0, 0.0355, daxSpot},
  };
  for (const Case& c : cases) {
    const CalibrationResult fit = calibrateHeston(c.spot, c.quotes, {}, {});
    const auto& m = fit.model;
    const MatrixPtr model = modelRange({c.spot, c.rate, 0.0, c.maturity, m[0], m[1], m[2], m[3], m[4]});
    const PriceAndGreeks american = priceWithGreeksRequest("American", model, nullptr, 0, c.strike, 0, 0, 0, {});
    const PriceAndGreeks european = priceWithGreeksRequest("Vanilla", model, nullptr, 0, c.strike, 0, 0, 0, {});
    std::printf("%-18s american %.6f estimate %.3g european %.6f\n", c.name, american.price, american.error,
                european.price);
    EXPECT_TRUE(std::isfinite(american.price)) << c.name;
    EXPECT_LE(american.error, 1e-5 * c.spot) << c.name;
    EXPECT_GE(american.price + american.error, european.price) << c.name;
    EXPECT_GE(american.price + american.error, c.strike - c.spot) << c.name;
  }
}

}  // namespace
}  // namespace Tarvik
