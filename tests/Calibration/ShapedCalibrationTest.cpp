// The piecewise and jump models' fits: their vols against quotes made by
// QuantLib's engines, the Jacobian against central differences, and the DAX
// surface fitted with κ piecewise and with Bates's jumps, QuantLib's engines
// checking the errors at the optimum we reach.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "../Analytic/QuantLibAnalytic.h"
#include "Calibration/ExtendedCalibration.h"
#include "DaxSurface.h"

namespace Tarvik {
namespace {

struct ShapedCase {
  const char* name;
  ModelShape shape;
  std::vector<ModelPiece> pieces;  // their ends: the breaks, then the last maturity
  double v0, lambda, nu, delta;
};

const double lastT = 730.0 / 365.0;

// κ piecewise (the DAX fit's shape), all four piecewise at two breaks, Bates's
// jumps, and piecewise θ and σ with jumps (no QuantLib engine: Jacobian only).
std::vector<ShapedCase> shapedCases() {
  std::vector<ShapedCase> cases;
  auto add = [&](const char* name, std::vector<double> breaks, std::array<bool, 4> piecewise, bool jumps,
                 std::vector<ModelPiece> pieces, double v0, double lambda, double nu, double delta) {
    cases.push_back({name, {std::move(breaks), piecewise, jumps}, std::move(pieces), v0, lambda, nu, delta});
  };
  add("kappa", {0.25}, {true, false, false, false}, false,
      {{0.25, 3.0, 0.05, 0.6, -0.6}, {lastT, 0.8, 0.05, 0.6, -0.6}}, 0.04, 0, 0, 0);
  add("all four", {0.3, 1.0}, {true, true, true, true}, false,
      {{0.3, 2.0, 0.04, 0.5, -0.7}, {1.0, 1.0, 0.06, 0.8, -0.4}, {lastT, 4.0, 0.05, 0.4, -0.2}}, 0.03, 0, 0, 0);
  add("bates", {}, {false, false, false, false}, true, {{lastT, 1.5, 0.04, 0.4, -0.5}}, 0.05, 0.8, -0.15, 0.12);
  add("theta sigma jumps", {0.5}, {false, true, true, false}, true,
      {{0.5, 1.2, 0.03, 0.3, -0.3}, {lastT, 1.2, 0.07, 0.9, -0.3}}, 0.05, 0.4, -0.2, 0.2);
  return cases;
}

ShapedModel modelOf(const ShapedCase& c) {
  ShapedModel m;
  m.pieces = c.pieces;
  m.v0 = c.v0;
  m.jumpIntensity = c.lambda;
  m.jumpMean = c.nu;
  m.jumpVol = c.delta;
  return m;
}

constexpr double spot = 100.0, rate = 0.02, dividend = 0.01;
const int days[] = {36, 182, 365, 730};

// QuantLib's price of a vanilla under a shaped model: its Bates engine for one
// of jumps (one piece), its piecewise Heston engine otherwise; T and day the
// maturity in years (Bates) and in days (piecewise).
double quantLibShapedPrice(const ShapedModel& m, bool jumps, const std::vector<double>& breaks, double s, double r,
                           double q, double T, int day, double strike, bool put) {
  if (jumps) {
    const ModelPiece& p = m.pieces.front();
    const HestonCase c{s, r, q, T, p.kappa, p.theta, p.sigma, p.rho, m.v0};
    return quantLibBates(c, m.jumpIntensity, m.jumpMean, m.jumpVol, strike, put);
  }
  std::vector<double> kappa, theta, sigma, rho;
  for (const ModelPiece& p : m.pieces) {
    kappa.push_back(p.kappa);
    theta.push_back(p.theta);
    sigma.push_back(p.sigma);
    rho.push_back(p.rho);
  }
  return quantLibPiecewiseHeston(s, r, q, day, m.v0, breaks, kappa, theta, sigma, rho, strike, put);
}

// The out-of-the-money option's price by QuantLib, as a Black vol.
double quantLibVol(const ShapedCase& c, int day, double strike) {
  const double T = day / 365.0;
  const double forward = spot * std::exp((rate - dividend) * T);
  const bool put = strike < forward;
  const double price =
      quantLibShapedPrice(modelOf(c), c.shape.jumps, c.shape.breaks, spot, rate, dividend, T, day, strike, put);
  return quantLibImpliedStdDev(!put, strike, forward, price * std::exp(rate * T)) / std::sqrt(T);
}

std::vector<MarketQuote> quotesFor(const ShapedCase& c, bool quantLib) {
  std::vector<MarketQuote> quotes;
  for (int day : days) {
    const double T = day / 365.0;
    const double forward = spot * std::exp((rate - dividend) * T);
    // Out to 2.5 standard deviations of a 25 % vol: far enough for the wings, near
    // enough that the prices tell the vols apart to far below the tolerances.
    for (double z : {-2.5, -1.5, -0.5, 0.0, 0.5, 1.5, 2.5}) {
      const double strike = forward * std::exp(z * 0.25 * std::sqrt(T));
      const double vol = quantLib ? quantLibVol(c, day, strike) : 0.2;
      quotes.push_back({T, strike, vol, rate, dividend, quotes.size() + 1});
    }
  }
  return quotes;
}

TEST(ShapedSurface, VolsMatchQuantLibsEngines) {
  for (const ShapedCase& c : shapedCases()) {
    if (c.shape.jumps && c.pieces.size() > 1) continue;  // no QuantLib engine for both
    const std::vector<MarketQuote> quotes = quotesFor(c, true);
    ShapedSurfaceFit fit(spot, quotes, ShapeLayout(c.shape, lastT));
    Eigen::VectorXd residuals;
    Eigen::MatrixXd jacobian;
    ASSERT_TRUE(fit.evaluateModel(modelOf(c), residuals, jacobian)) << c.name;
    for (Eigen::Index i = 0; i < residuals.size(); ++i) {
      EXPECT_NEAR(residuals[i], 0.0, 2e-10) << c.name << " quote " << i << " vol " << quotes[i].vol;
    }
  }
}

// Fourth-order central differences in the fit's unknowns with steps of 1e-3:
// their truncation error is about 1e-12, and the quadrature's error (at 1e-14
// of the prices, 1e-15 of √(FK) at least) over the step about 1e-9; the
// slopes' own integrals are not held to a tolerance, as SurfaceSlice's.
TEST(ShapedSurface, JacobianMatchesDifferences) {
  for (const ShapedCase& c : shapedCases()) {
    const std::vector<MarketQuote> quotes = quotesFor(c, false);
    const ShapeLayout layout(c.shape, lastT);
    ShapedSurfaceFit fit(spot, quotes, layout, 1e-14);
    const Eigen::VectorXd y = layout.unknowns(modelOf(c));
    Eigen::VectorXd r;
    Eigen::MatrixXd J, ignored;
    ASSERT_TRUE(fit.evaluate(y, r, J)) << c.name;
    ASSERT_EQ(J.cols(), layout.count);
    const double h = 1e-3;
    for (int k = 0; k < layout.count; ++k) {
      Eigen::VectorXd at[4];
      const double steps[4] = {-2.0 * h, -h, h, 2.0 * h};
      for (int s = 0; s < 4; ++s) {
        Eigen::VectorXd moved = y;
        moved[k] += steps[s];
        ASSERT_TRUE(fit.evaluate(moved, at[s], ignored));
      }
      const Eigen::VectorXd difference = (8.0 * (at[2] - at[1]) - (at[3] - at[0])) / (12.0 * h);
      const double largest = J.col(k).cwiseAbs().maxCoeff();
      EXPECT_GT(largest, 1e-6) << c.name << " unknown " << k << " moves no vol";
      for (Eigen::Index i = 0; i < r.size(); ++i) {
        EXPECT_NEAR(J(i, k), difference[i], 1e-6 * largest + 1e-10) << c.name << " unknown " << k << " quote " << i;
      }
    }
  }
}

// A known model recovered from its own quotes (QuantLib's), from the Heston
// fit of those quotes.
TEST(ShapedCalibration, RecoversAKnownModel) {
  for (const ShapedCase& c : shapedCases()) {
    if (c.shape.jumps && c.pieces.size() > 1) continue;
    const std::vector<MarketQuote> quotes = quotesFor(c, true);
    const ShapedCalibrationResult fit = calibrateShaped(spot, quotes, c.shape, std::nullopt, {});
    EXPECT_LT(fit.rmse, 1e-8) << c.name;
    const ShapeLayout layout(c.shape, lastT);
    const Eigen::VectorXd got = layout.numbers(fit.model), want = layout.numbers(modelOf(c));
    for (int k = 0; k < layout.count; ++k) {
      EXPECT_NEAR(got[k], want[k], 1e-4 * std::max(std::fabs(want[k]), 0.1)) << c.name << " number " << k;
    }
  }
}

// Σ(100·vol error)² over the DAX quotes with QuantLib's engine at a model.
double quantLibDaxSum(const ShapedModel& m, const std::vector<double>& breaks) {
  double sum = 0.0;
  for (const MarketQuote& q : daxQuotes()) {
    const int day = static_cast<int>(std::lround(q.maturity * 365.0));
    const double forward = daxSpot * std::exp((q.rate - q.dividend) * q.maturity);
    const bool put = q.strike < forward;
    const double price = quantLibShapedPrice(m, m.jumpIntensity > 0.0, breaks, daxSpot, q.rate, q.dividend,
                                             q.maturity, day, q.strike, put);
    const double vol =
        quantLibImpliedStdDev(!put, q.strike, forward, price * std::exp(q.rate * q.maturity)) / std::sqrt(q.maturity);
    sum += 1e4 * (vol - q.vol) * (vol - q.vol);
  }
  return sum;
}

ShapedModel uniformStart(const ShapeLayout& layout, const std::array<double, 5>& h, double lambda, double nu,
                         double delta) {
  return layout.uniform(h, lambda, nu, delta);
}

struct DaxStart {
  const char* name;
  std::array<double, 5> heston;  // κ, θ, σ, ρ, v0 in every piece
  double lambda, nu, delta;
};

void expectSameOptimum(const ShapedCalibrationResult& fit, const ShapedCalibrationResult& reference,
                       const ShapeLayout& layout, const char* name) {
  EXPECT_NEAR(1e4 * fit.sumSquares, 1e4 * reference.sumSquares, 1e-4) << name;
  const Eigen::VectorXd a = layout.numbers(fit.model), b = layout.numbers(reference.model);
  for (int k = 0; k < layout.count; ++k) EXPECT_NEAR(a[k], b[k], 1e-3 * std::fabs(b[k])) << name << " number " << k;
}

// QuantLib's test of this fit (its start: v0 0.1, κ 10 in both pieces, θ 0.1,
// σ 0.5, ρ -0.5; its engines) expects Σ(100·error)² = 74.4 ± 1.
TEST(ShapedCalibration, DaxWithKappaPiecewiseAtAQuarter) {
  const ModelShape shape{{0.25}, {true, false, false, false}, false};
  const std::vector<MarketQuote> quotes = daxQuotes();
  const ShapeLayout layout(shape, quotes.back().maturity);
  const DaxStart starts[] = {{"quantlib", {10.0, 0.1, 0.5, -0.5, 0.1}, 0, 0, 0},
                             {"slow", {0.3, 0.02, 0.2, 0.3, 0.01}, 0, 0, 0},
                             {"fast", {25.0, 0.3, 3.0, -0.9, 0.3}, 0, 0, 0}};
  std::optional<ShapedCalibrationResult> first;
  for (const DaxStart& s : starts) {
    const ShapedCalibrationResult fit =
        calibrateShaped(daxSpot, quotes, shape, uniformStart(layout, s.heston, 0, 0, 0), {});
    if (!first) {
      first = fit;
      EXPECT_NEAR(1e4 * fit.sumSquares, 74.4, 1.0);
      // QuantLib's engine at this optimum sees the same errors.
      EXPECT_NEAR(quantLibDaxSum(fit.model, shape.breaks), 1e4 * fit.sumSquares, 1e-3);
      const ModelPiece& a = fit.model.pieces[0];
      const ModelPiece& b = fit.model.pieces[1];
      std::printf("kappa piecewise: sum %.5f kappa %.6g %.6g theta %.6g sigma %.6g rho %.6g v0 %.6g\n",
                  1e4 * fit.sumSquares, a.kappa, b.kappa, a.theta, a.sigma, a.rho, fit.model.v0);
    } else {
      expectSameOptimum(fit, *first, layout, s.name);
    }
  }
}

// QuantLib's test of the Bates fit (its start: v0 0.0433, κ 1, θ 0.0433, σ
// 1e-4, ρ 0, λ 1.1098, ν -0.1285, δ 0.1702; a simplex) expects Σ = 36.6 ± 2.5.
TEST(ShapedCalibration, DaxWithJumps) {
  const ModelShape shape{{}, {false, false, false, false}, true};
  const std::vector<MarketQuote> quotes = daxQuotes();
  const ShapeLayout layout(shape, quotes.back().maturity);
  const DaxStart starts[] = {{"quantlib", {1.0, 0.0433, 1e-4, 0.0, 0.0433}, 1.1098, -0.1285, 0.1702},
                             {"few jumps", {2.0, 0.05, 0.5, -0.5, 0.05}, 0.05, -0.05, 0.05},
                             {"many jumps", {5.0, 0.1, 1.0, -0.2, 0.1}, 3.0, -0.3, 0.3}};
  std::optional<ShapedCalibrationResult> first;
  for (const DaxStart& s : starts) {
    const ShapedCalibrationResult fit =
        calibrateShaped(daxSpot, quotes, shape, uniformStart(layout, s.heston, s.lambda, s.nu, s.delta), {});
    if (!first) {
      first = fit;
      EXPECT_LT(1e4 * fit.sumSquares, 36.6 + 2.5);
      EXPECT_NEAR(quantLibDaxSum(fit.model, {}), 1e4 * fit.sumSquares, 1e-3);
      const ModelPiece& a = fit.model.pieces[0];
      std::printf("bates: sum %.5f kappa %.6g theta %.6g sigma %.6g rho %.6g v0 %.6g lambda %.6g nu %.6g delta %.6g\n",
                  1e4 * fit.sumSquares, a.kappa, a.theta, a.sigma, a.rho, fit.model.v0, fit.model.jumpIntensity,
                  fit.model.jumpMean, fit.model.jumpVol);
    } else {
      expectSameOptimum(fit, *first, layout, s.name);
    }
  }
}

// Two maturities of five strikes leave Bates's eight numbers, and four pieces'
// numbers, free: the fits run off without converging, so they are done again
// pulled toward the first start, and the numbers the quotes leave free are said.
TEST(ShapedCalibration, QuotesThatLeaveNumbersFreeStillFitAndSaySo) {
  std::vector<MarketQuote> quotes;
  const double vols[2][5] = {{0.3, 0.27, 0.25, 0.24, 0.24}, {0.29, 0.27, 0.25, 0.245, 0.24}};
  for (int t = 0; t < 2; ++t) {
    for (int k = 0; k < 5; ++k) quotes.push_back({t + 1.0, 80.0 + 10.0 * k, vols[t][k], 0.0, 0.0, quotes.size() + 1});
  }
  const ModelShape shapes[] = {{{}, {false, false, false, false}, true}, {{1.5}, {true, true, true, true}, false}};
  for (const ModelShape& shape : shapes) {
    const ShapedCalibrationResult fit = calibrateShaped(100.0, quotes, shape, std::nullopt, {});
    EXPECT_LT(fit.rmse, 2e-3) << shape.jumps;
    EXPECT_TRUE(std::count(fit.determined.begin(), fit.determined.end(), false) >= 2) << shape.jumps;
  }
}

TEST(ShapedCalibration, BadShapesAndStartsGiveTheirTexts) {
  const std::vector<MarketQuote> quotes = daxQuotes();
  const ModelShape kappa{{0.25}, {true, false, false, false}, false};
  const ModelShape jumps{{}, {false, false, false, false}, true};
  const ShapeLayout twoPieces(kappa, quotes.back().maturity), bates(jumps, quotes.back().maturity);
  struct Case {
    ModelShape shape;
    std::optional<ShapedModel> start;
    const char* text;
  };
  const Case cases[] = {
      {{{}, {true, false, false, false}, false}, std::nullopt, "breaks: a piecewise model needs at least one break time"},
      {{{0.5, 0.25}, {true, false, false, false}, false}, std::nullopt,
       "breaks: break time 2 is 0.25; break times must increase, above 0 and below the last maturity"},
      {{{3.0}, {true, false, false, false}, false}, std::nullopt, "break time 1 is 3;"},
      {{{0.1, 0.2, 0.3, 0.4, 0.5, 0.6}, {true, true, true, true}, false}, std::nullopt,
       "the model has 29 numbers to fit, more than 24: give fewer break times or fewer piecewise numbers"},
      {kappa, bates.uniform({1.0, 0.1, 0.5, -0.5, 0.1}, 0, 0, 0), "start: the model has 2 pieces, the start 1"},
      {kappa, twoPieces.uniform({1.0, 0.1, 0.5, -1.0, 0.1}, 0, 0, 0),
       "start: rho must be between -1 and 1, exclusive, got -1"},
      {jumps, bates.uniform({1.0, 0.1, 0.5, -0.5, 0.1}, 1.0, 0.0, 0.0), "start: jump_vol must be a positive number"},
  };
  for (const Case& c : cases) {
    std::string text = "no failure";
    try {
      calibrateShaped(daxSpot, quotes, c.shape, c.start, {});
    } catch (const std::runtime_error& e) {
      text = e.what();
    }
    EXPECT_NE(text.find(c.text), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace Tarvik
