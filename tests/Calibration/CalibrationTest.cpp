// The fit: a known model recovered from its own noiseless surface, QuantLib's
// optimum on the DAX surface, and the texts for bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "Analytic/HestonSlice.h"
#include "Analytic/ImpliedVolatility.h"
#include "Calibration/HestonCalibration.h"
#include "DaxSurface.h"
#include "products/HestonParams.h"

namespace Tarvik {
namespace {

std::string failureOf(double spot, const std::vector<MarketQuote>& quotes,
                      const std::optional<HestonNumbers>& start = std::nullopt, CalibrationSettings settings = {},
                      std::function<bool()> stop = {}) {
  try {
    calibrateHeston(spot, quotes, start, stop, settings);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "no failure";
}

// Quotes made by a known model: the out-of-the-money price by the analytic
// formula, turned into its Black implied volatility. Each maturity has its own
// strikes, rate and dividend yield.
std::vector<MarketQuote> surfaceOf(const HestonNumbers& m, double spot) {
  struct Maturity {
    double T, rate, dividend;
    std::vector<double> moneyness;
  };
  const Maturity maturities[] = {{0.1, 0.02, 0.0, {0.85, 0.95, 1.0, 1.05, 1.1}},
                                 {0.5, 0.025, 0.01, {0.7, 0.9, 1.0, 1.1, 1.3}},
                                 {1.0, 0.03, 0.01, {0.6, 0.8, 1.0, 1.2, 1.4}},
                                 {3.0, 0.035, 0.015, {0.5, 0.8, 1.0, 1.3, 1.8}}};
  std::vector<MarketQuote> quotes;
  for (const Maturity& t : maturities) {
    const HestonParams model = makeHestonParams(spot, t.rate, t.dividend, m[0], m[1], m[2], m[3], m[4]);
    HestonSlice slice(model, t.T, 1e-15);
    const double forward = spot * std::exp((t.rate - t.dividend) * t.T);
    for (double k : t.moneyness) {
      const double strike = forward * k;
      const bool call = strike >= forward;
      const double price = slice.price(strike, !call).price;
      const double vol = impliedVolatility(price, spot, t.rate, t.dividend, t.T, call, strike);
      quotes.push_back({t.T, strike, vol, t.rate, t.dividend, quotes.size() + 1});
    }
  }
  return quotes;
}

TEST(Calibration, RecoversAKnownModelFromAFarStart) {
  const HestonNumbers truth{1.7, 0.05, 0.6, -0.65, 0.03};
  const std::vector<MarketQuote> quotes = surfaceOf(truth, 100.0);
  const HestonNumbers far{8.0, 0.3, 2.0, 0.5, 0.3};
  const CalibrationResult fit = calibrateHeston(100.0, quotes, far, {});
  for (int k = 0; k < 5; ++k) {
    EXPECT_NEAR(fit.model[k], truth[k], 1e-8 * std::fabs(truth[k])) << "parameter " << k;
  }
  EXPECT_LT(fit.rmse, 1e-10);
  EXPECT_EQ(fit.quotes, quotes.size());
  EXPECT_NEAR(fit.feller, 2 * 1.7 * 0.05 / 0.36, 1e-7);
}

// QuantLib's optimum from its own test's start (v0 0.1, κ 1, θ 0.1, σ 0.5,
// ρ -0.5), with accurate pricing: Σ(100·error)² = 177.23333. The valley is
// flat along κ, so the numbers are compared to four digits and more.
void expectDaxOptimum(const CalibrationResult& fit) {
  EXPECT_NEAR(1e4 * fit.sumSquares, 177.23333, 1e-3);
  const double expected[5] = {15.66277, 0.07459126, 3.361928, -0.5114913, 0.1956615};
  for (int k = 0; k < 5; ++k) {
    EXPECT_NEAR(fit.model[k], expected[k], 2e-5 * std::fabs(expected[k])) << "parameter " << k;
  }
  EXPECT_EQ(fit.quotes, 104u);
}

TEST(Calibration, DaxSurfaceFromQuantLibsStart) {
  const CalibrationResult fit = calibrateHeston(daxSpot, daxQuotes(), HestonNumbers{1.0, 0.1, 0.5, -0.5, 0.1}, {});
  expectDaxOptimum(fit);
  EXPECT_EQ(fit.starts, 1);
}

TEST(Calibration, DaxSurfaceWithoutAStart) { expectDaxOptimum(calibrateHeston(daxSpot, daxQuotes(), {}, {})); }

TEST(Calibration, BadInputsGiveTheirTexts) {
  const std::vector<MarketQuote> good = daxQuotes();
  struct Case {
    const char* name;
    double spot;
    std::vector<MarketQuote> quotes;
    std::optional<HestonNumbers> start;
    const char* text;
  };
  auto with = [&](std::size_t i, auto change) {
    std::vector<MarketQuote> q = good;
    change(q[i]);
    return q;
  };
  const Case cases[] = {
      {"negative vol", daxSpot, with(3, [](MarketQuote& q) { q.vol = -0.2; }), {},
       "quotes: row 5: the vol must be a positive number, got -0.2"},
      {"zero strike", daxSpot, with(0, [](MarketQuote& q) { q.strike = 0; }), {},
       "quotes: row 2: the strike must be a positive number, got 0"},
      {"nan maturity", daxSpot, with(7, [](MarketQuote& q) { q.maturity = std::nan(""); }), {},
       "quotes: row 9: the maturity must be a positive number, got nan"},
      {"infinite rate", daxSpot, with(1, [](MarketQuote& q) { q.rate = HUGE_VAL; }), {},
       "quotes: row 3: the rate must be a finite number, got inf"},
      {"no Black price", daxSpot, with(0, [](MarketQuote& q) { q.vol = 1e-4; }), {},
       "quotes: row 2: the vol 0.0001 at strike 3400 and maturity 0.03835616438 has no Black price to fit (the "
       "out-of-the-money price is 0 in double precision)"},
      {"a percentage", daxSpot, with(3, [](MarketQuote& q) { q.vol = 25; }), {},
       "quotes: row 5: the vol 25 is above 5 (500 %) and reads as a percentage: give vols as fractions, 0.25 for "
       "25 %"},
      {"a price at its bound", daxSpot, with(0, [](MarketQuote& q) { q.maturity = 10, q.vol = 4; }), {},
       "quotes: row 2: the vol 4 at strike 3400 and maturity 10 is no Black vol of a price: its out-of-the-money "
       "price is within 3.48e-10 of its bound, where a price tells the vol only to 0.000281"},
      {"a price below the quadrature's", daxSpot, with(0, [](MarketQuote& q) { q.vol = 0.15; }), {},
       "quotes: row 2: the vol 0.15 at strike 3400 and maturity 0.03835616438 has no Black price to fit (the "
       "out-of-the-money price is 1.39e-23 of sqrt(F*K): prices known to 1e-15 tell its vol only to "},
      {"four quotes", daxSpot, std::vector<MarketQuote>(good.begin(), good.begin() + 4), {},
       "quotes: 4 quotes, at least 5 needed to fit the model's five numbers"},
      {"spot", -1.0, good, {}, "spot must be a positive number, got -1"},
      {"start rho", daxSpot, good, HestonNumbers{1, 0.1, 0.5, 1.0, 0.1},
       "start: rho (row 4) must be between -1 and 1, exclusive, got 1"},
      {"start theta", daxSpot, good, HestonNumbers{1, 0, 0.5, -0.5, 0.1},
       "start: theta (row 2) must be a positive number, got 0"},
  };
  for (const Case& c : cases) {
    EXPECT_NE(failureOf(c.spot, c.quotes, c.start).find(c.text), std::string::npos)
        << c.name << ": " << failureOf(c.spot, c.quotes, c.start);
  }
}

TEST(Calibration, NoConvergenceSaysTheBestRmse) {
  CalibrationSettings settings;
  settings.maxIterations = 2;
  const std::string text = failureOf(daxSpot, daxQuotes(), std::nullopt, settings);
  EXPECT_NE(text.find("the calibration did not converge within 2 iterations from any of 4 starts: the best RMSE "
                      "reached is 0.0"),
            std::string::npos)
      << text;
}

TEST(Calibration, AStopRequestInterrupts) {
  int asked = 0;
  const std::string text =
      failureOf(daxSpot, daxQuotes(), std::nullopt, {}, [&] { return ++asked > 3; });
  EXPECT_NE(text.find("the calibration was interrupted"), std::string::npos) << text;
  EXPECT_EQ(asked, 4);
}

}  // namespace
}  // namespace Tarvik
