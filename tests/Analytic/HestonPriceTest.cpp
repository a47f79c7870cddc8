// The semi-analytic Heston price against QuantLib's analytic engine at its most
// accurate settings, A. Lewis's published 48-digit prices, the long-maturity case
// of "The little Heston trap" and Black-Scholes where σ = 0.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "Analytic/HestonSlice.h"
#include "QuantLibAnalytic.h"

namespace Tarvik {
namespace {

HestonParams paramsOf(const HestonCase& c) {
  return makeHestonParams(c.spot, c.rate, c.dividend, c.kappa, c.theta, c.sigma, c.rho, c.v0);
}

HestonAnalyticPrice ours(const HestonCase& c, double strike, bool put) {
  HestonSlice slice(paramsOf(c), c.maturity);
  return slice.price(strike, put);
}

// A. Lewis's reference prices (QuantLib's test suite): S 100, r 0.01, q 0.02,
// T 1, v0 0.04, κ 4, θ 0.25, σ 1, ρ -0.5.
TEST(HestonPrice, LewisPublishedCallsAndTheirParityPuts) {
  const HestonCase lewis{100.0, 0.01, 0.02, 1.0, 4.0, 0.25, 1.0, -0.5, 0.04};
  const double strikes[] = {80, 90, 100, 110, 120};
  const double calls[] = {26.774758743998854221382195325726949201687074848341,
                          20.933349000596710388139445766564068085476194042256,
                          16.070154917028834278213466703938231827658768230714,
                          12.132211516709844867860534767549426052805766831181,
                          9.024913483457835636553375454092357136489051667150};
  HestonSlice slice(paramsOf(lewis), 1.0);
  for (int i = 0; i < 5; ++i) {
    const double K = strikes[i];
    const HestonAnalyticPrice call = slice.price(K, false);
    EXPECT_NEAR(call.price, calls[i], 1e-12 * calls[i]) << K;
    EXPECT_LT(call.error, 1e-12 * calls[i]) << K;
    const double put = calls[i] - 100.0 * std::exp(-0.02) + K * std::exp(-0.01);
    EXPECT_NEAR(slice.price(K, true).price, put, 1e-12 * put) << K;
    EXPECT_NEAR(slice.price(K, true).price, quantLibHestonLobatto(lewis, K, true), 1e-12 * put) << K;
  }
}

// Albrecher et al.: the naive form gives 10.71 at T = 10 for this call.
TEST(HestonPrice, LittleHestonTrapLongMaturity) {
  const HestonCase trap{100.0, 0.025, 0.0, 10.0, 1.5768, 0.0398, 0.5751, -0.5711, 0.0175};
  const HestonAnalyticPrice p = ours(trap, 100.0, false);
  EXPECT_NEAR(p.price, 33.8419375, 5e-8);
  EXPECT_NEAR(p.price, quantLibHestonLobatto(trap, 100.0, false), 1e-12 * p.price);
}

struct TableCase {
  const char* what;
  HestonCase model;
  double strike;
  bool put;
};

// Over the model's range: one day to 30 years, σ up to 2, ρ to ±0.99, the
// Feller condition held and broken, strikes far out of the money.
const std::vector<TableCase>& table() {
  static const std::vector<TableCase> cases = {
      {"base atm", {100, 0.05, 0.0, 1.0, 2.0, 0.04, 0.3, -0.7, 0.04}, 100, false},
      {"base otm put", {100, 0.05, 0.0, 1.0, 2.0, 0.04, 0.3, -0.7, 0.04}, 60, true},
      {"base otm call", {100, 0.05, 0.0, 1.0, 2.0, 0.04, 0.3, -0.7, 0.04}, 150, false},
      {"base far call", {100, 0.05, 0.0, 1.0, 2.0, 0.04, 0.3, -0.7, 0.04}, 250, false},
      {"base itm call", {100, 0.05, 0.0, 1.0, 2.0, 0.04, 0.3, -0.7, 0.04}, 70, false},
      {"one day atm", {100, 0.05, 0.02, 1.0 / 365, 2.0, 0.04, 0.5, -0.7, 0.04}, 100, false},
      {"one day put", {100, 0.05, 0.02, 1.0 / 365, 2.0, 0.04, 0.5, -0.7, 0.04}, 98, true},
      {"one day call", {100, 0.05, 0.02, 1.0 / 365, 2.0, 0.04, 0.5, -0.7, 0.04}, 102, false},
      {"one week sigma 2", {100, 0.02, 0.0, 7.0 / 365, 3.0, 0.09, 2.0, -0.8, 0.09}, 95, true},
      {"30 years atm", {100, 0.03, 0.01, 30.0, 1.0, 0.04, 1.0, -0.9, 0.04}, 100, false},
      {"30 years call", {100, 0.03, 0.01, 30.0, 1.0, 0.04, 1.0, -0.9, 0.04}, 400, false},
      {"30 years put", {100, 0.03, 0.01, 30.0, 1.0, 0.04, 1.0, -0.9, 0.04}, 25, true},
      {"sigma 2 feller broken", {100, 0.02, 0.0, 1.0, 1.0, 0.04, 2.0, -0.5, 0.04}, 100, false},
      {"sigma 2 call", {100, 0.02, 0.0, 1.0, 1.0, 0.04, 2.0, -0.5, 0.04}, 130, false},
      {"sigma 2 put", {100, 0.02, 0.0, 1.0, 1.0, 0.04, 2.0, -0.5, 0.04}, 70, true},
      {"rho +0.99", {100, 0.01, 0.0, 2.0, 3.0, 0.09, 1.0, 0.99, 0.09}, 100, false},
      {"rho +0.99 call", {100, 0.01, 0.0, 2.0, 3.0, 0.09, 1.0, 0.99, 0.09}, 200, false},
      {"rho +0.99 put", {100, 0.01, 0.0, 2.0, 3.0, 0.09, 1.0, 0.99, 0.09}, 50, true},
      {"rho -0.99", {100, 0.01, 0.0, 0.5, 3.0, 0.09, 1.0, -0.99, 0.09}, 100, true},
      {"rho -0.99 call", {100, 0.01, 0.0, 0.5, 3.0, 0.09, 1.0, -0.99, 0.09}, 150, false},
      {"rho -0.99 put", {100, 0.01, 0.0, 0.5, 3.0, 0.09, 1.0, -0.99, 0.09}, 60, true},
      {"feller held", {100, 0.1, 0.05, 3.0, 5.0, 0.1, 0.5, -0.3, 0.02}, 120, false},
      {"slow reversion", {100, 0.1, 0.05, 3.0, 0.1, 0.1, 0.8, -0.3, 0.02}, 100, true},
  };
  return cases;
}

// Within 1e-12 of the price, or 1e-14 of the spot for prices so far out of the
// money that no Fourier integral in double precision resolves them relatively
// (QuantLib's two engines disagree there by more than that themselves).
TEST(HestonPrice, TableAgainstQuantLib) {
  for (const TableCase& c : table()) {
    HestonCase m = c.model;
    m.maturity = quantLibTime(m.maturity);
    const HestonAnalyticPrice p = ours(m, c.strike, c.put);
    const double reference = quantLibHestonLobatto(m, c.strike, c.put);
    const double tolerance = 1e-12 * reference + 1e-14 * m.spot;
    EXPECT_NEAR(p.price, reference, tolerance) << c.what;
    EXPECT_LT(p.error, tolerance) << c.what;
    EXPECT_GT(p.error, 0.0) << c.what;
  }
}

// Coarser targets take one 20/41 panel on the usual cases (u = -L·ln(1 - t)):
// the estimate still covers the true error against QuantLib's adaptive engine
// (itself within about 1e-13) and Lewis's published prices, and meets the target.
TEST(HestonPrice, CoarseTargetsKeepAnHonestEstimate) {
  struct Reference {
    const char* what;
    HestonCase model;
    double strike;
    bool put;
    double price;  // 0: QuantLib's adaptive Gauss-Lobatto
  };
  std::vector<Reference> references;
  for (const TableCase& c : table()) {
    HestonCase m = c.model;
    m.maturity = quantLibTime(m.maturity);
    references.push_back({c.what, m, c.strike, c.put, 0.0});
  }
  const HestonCase lewis{100.0, 0.01, 0.02, 1.0, 4.0, 0.25, 1.0, -0.5, 0.04};
  references.push_back({"Lewis K 80", lewis, 80, false, 26.774758743998854221382195325726949201687074848341});
  references.push_back({"Lewis K 120", lewis, 120, false, 9.024913483457835636553375454092357136489051667150});
  const HestonCase trap{100.0, 0.025, 0.0, 10.0, 1.5768, 0.0398, 0.5751, -0.5711, 0.0175};
  references.push_back({"little trap", trap, 100, false, 0.0});
  for (double tolerance : {1e-10, 1e-11}) {
    for (const Reference& r : references) {
      const double reference = r.price > 0.0 ? r.price : quantLibHestonLobatto(r.model, r.strike, r.put);
      const double referenceError = r.price > 0.0 ? 0.0 : 2e-13 * reference;
      HestonSlice slice(paramsOf(r.model), r.model.maturity, tolerance);
      const HestonAnalyticPrice p = slice.price(r.strike, r.put);
      EXPECT_LE(std::fabs(p.price - reference), p.error + referenceError + 1e-14 * r.model.spot)
          << r.what << " at " << tolerance;
      EXPECT_LT(p.error, tolerance * reference + 1e-14 * r.model.spot) << r.what << " at " << tolerance;
    }
  }
  for (const Reference& r : {references[0], references[references.size() - 2], references.back()}) {
    HestonSlice slice(paramsOf(r.model), r.model.maturity, 1e-10);
    slice.price(r.strike, r.put);
    EXPECT_EQ(slice.evaluations(), 41) << r.what;
  }
}

// Where QuantLib loses digits (its form divides by σ², its integration stops
// short of a slow tail): 40-digit values from high_precision_reference.py.
TEST(HestonPrice, HighPrecisionReferences) {
  const HestonCase smallSigma{100, 0.03, 0.0, quantLibTime(2.0), 1.5, 0.05, 1e-3, 0.5, 0.03};
  EXPECT_NEAR(ours(smallSigma, 110, false).price, 10.24651835964870209768527, 1e-12 * 10.25);
  const HestonCase slowTail{100, 0.05, 0.02, quantLibTime(30.0), 0.5, 0.04, 2.0, 0.99, 0.04};
  EXPECT_NEAR(ours(slowTail, 100, true).price, 1.169152937716790457942239, 1e-12 * 1.17);
}

// σ = 0: Black-Scholes with the integrated variance θT + (v0 - θ)(1 - e^{-κT})/κ.
TEST(HestonPrice, ZeroSigmaIsBlackScholes) {
  const double kappa = 1.3;
  const double theta = 0.06;
  const double v0 = 0.02;
  for (double T : {1.0 / 365, 0.25, 5.0, 30.0}) {
    const HestonCase m{100, 0.04, 0.01, T, kappa, theta, 0.0, -0.6, v0};
    const double w = theta * T + (v0 - theta) * (1.0 - std::exp(-kappa * T)) / kappa;
    const double F = 100 * std::exp(0.03 * T);
    for (double K : {50.0, 90.0, 100.0, 120.0, 200.0}) {
      for (bool put : {false, true}) {
        const double reference = std::exp(-0.04 * T) * quantLibBlack(!put, K, F, std::sqrt(w));
        if (reference < 1e-3) {
          continue;  // the library's Black formula loses relative digits in the wings
        }
        EXPECT_NEAR(ours(m, K, put).price, reference, 1e-13 * reference + 1e-15 * F) << T << " " << K << " " << put;
      }
    }
  }
}

// No variance now or ever: the discounted intrinsic value of the forward.
TEST(HestonPrice, NoVarianceIsIntrinsic) {
  const HestonCase m{100, 0.05, 0.01, 2.0, 2.0, 0.0, 0.4, -0.5, 0.0};
  const double forwardValue = 100 * std::exp(-0.02);
  const double discount = std::exp(-0.1);
  EXPECT_DOUBLE_EQ(ours(m, 90, false).price, forwardValue - 90 * discount);
  EXPECT_DOUBLE_EQ(ours(m, 90, true).price, 0.0);
  EXPECT_DOUBLE_EQ(ours(m, 120, true).price, 120 * discount - forwardValue);
  EXPECT_DOUBLE_EQ(ours(m, 90, false).delta, std::exp(-0.02));
}

// One object prices many strikes from the same characteristic-function values
// (refining only where a strike needs it) and agrees with fresh objects.
TEST(HestonPrice, OneSliceServesManyStrikes) {
  const HestonCase m{100, 0.02, 0.01, 0.75, 1.8, 0.05, 0.7, -0.6, 0.03};
  HestonSlice shared(paramsOf(m), m.maturity);
  int separate = 0;
  for (double K = 40; K <= 250; K += 5) {
    const HestonAnalyticPrice a = shared.price(K, K < 100);
    HestonSlice alone(paramsOf(m), m.maturity);
    const HestonAnalyticPrice b = alone.price(K, K < 100);
    separate += alone.evaluations();
    EXPECT_NEAR(a.price, b.price, 1e-13 * b.price + 1e-15 * m.spot) << K;
    EXPECT_NEAR(a.delta, b.delta, 1e-11) << K;
  }
  EXPECT_LT(shared.evaluations(), separate / 4);
}

TEST(HestonPrice, InputsOutsideTheModelRangeAreRefused) {
  const HestonParams good = paramsOf({100, 0.02, 0.01, 1.0, 2.0, 0.04, 0.5, -0.5, 0.04});
  struct Bad {
    HestonParams model;
    double maturity;
    const char* text;
  };
  std::vector<Bad> bad;
  auto with = [&](auto change, double maturity, const char* text) {
    HestonParams p = good;
    change(p);
    bad.push_back({p, maturity, text});
  };
  with([](HestonParams& p) { p.spot = 0.0; }, 1.0, "spot");
  with([](HestonParams& p) { p.rate = NAN; }, 1.0, "rate");
  with([](HestonParams&) {}, 0.0, "maturity");
  with([](HestonParams& p) { p.kappa = 0.0; }, 1.0, "kappa");
  with([](HestonParams& p) { p.theta = -0.01; }, 1.0, "theta");
  with([](HestonParams& p) { p.sigma = -0.1; }, 1.0, "sigma");
  with([](HestonParams& p) { p.rho = 1.01; }, 1.0, "rho");
  with([](HestonParams& p) { p.v0 = -1e-9; }, 1.0, "v0");
  with([](HestonParams& p) { p.v0 = INFINITY; }, 1.0, "v0");
  for (const Bad& b : bad) {
    try {
      HestonSlice slice(b.model, b.maturity);
      ADD_FAILURE() << "accepted a bad " << b.text;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(b.text), std::string::npos) << e.what();
    }
  }
  HestonSlice slice(good, 1.0);
  EXPECT_THROW(slice.price(0.0, false), std::runtime_error);
  EXPECT_THROW(slice.price(NAN, true), std::runtime_error);
}

}  // namespace
}  // namespace Tarvik
