// The Black price in normalised form and its inverse: round trips over the
// whole range of moneyness and total volatility, QuantLib's Black formula and
// implied volatility where both are defined, and the prices that no
// volatility gives.
#include <gtest/gtest.h>

#include <cfloat>
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "Analytic/Erfcx.h"
#include "Analytic/ImpliedVolatility.h"
#include "Analytic/NormalisedBlack.h"
#include "QuantLibAnalytic.h"

namespace Tarvik {
namespace {

// Strikes 1e-3 to 1e3 times the forward, σ√T from 1e-3 to 5: every price that
// is a normal double (above 1e-290 of √(FK)) comes back to its volatility
// within 1e-14. Below that the price itself has lost its digits to underflow.
TEST(ImpliedVolatility, RoundTripOverTheGrid) {
  int checked = 0;
  for (int i = 0; i <= 60; ++i) {
    const double strikeOverForward = std::pow(10.0, -3.0 + 0.1 * i);
    const double x = -std::log(strikeOverForward);
    for (int j = 0; j <= 40; ++j) {
      const double s = std::pow(10.0, -3.0 + std::log10(5e3) * j / 40);
      const double beta = normalisedBlack(-std::fabs(x), s).value;
      if (!(beta > 1e-290)) {
        continue;
      }
      ++checked;
      EXPECT_NEAR(normalisedImpliedVol(-std::fabs(x), beta), s, 1e-14 * s) << x << " " << s;
    }
  }
  EXPECT_GT(checked, 1000);
}

// The same through prices: calls and puts, in and out of the money.
TEST(ImpliedVolatility, RoundTripThroughPrices) {
  const double spot = 100;
  const double rate = 0.03;
  const double dividend = 0.01;
  for (double T : {1.0 / 365, 0.5, 10.0}) {
    const double F = spot * std::exp((rate - dividend) * T);
    const double discount = std::exp(-rate * T);
    for (double K : {50.0, 95.0, 100.0, 105.0, 200.0}) {
      for (double vol : {0.05, 0.2, 0.8}) {
        for (bool call : {true, false}) {
          const double x = std::log(F / K);
          const double s = vol * std::sqrt(T);
          const double otm = discount * std::sqrt(F * K) * normalisedBlack(-std::fabs(x), s).value;
          const bool inTheMoney = call ? x > 0 : x < 0;
          const double price = otm + (inTheMoney ? (call ? 1 : -1) * discount * (F - K) : 0.0);
          if (otm < 1e-12 * price || otm < 1e-200) {
            continue;  // the time value drowns in the intrinsic value
          }
          EXPECT_NEAR(impliedVolatility(price, spot, rate, dividend, T, call, K), vol, 2e-13 * vol / (otm / price))
              << T << " " << K << " " << vol << " " << call;
        }
      }
    }
  }
}

// QuantLib's Black formula agrees where it keeps its digits (prices not deep in
// the wings); its implied volatility is accurate to about 1e-8 only.
TEST(ImpliedVolatility, AgainstQuantLib) {
  const double F = 100.0;
  for (double K : {20.0, 60.0, 90.0, 100.0, 110.0, 150.0, 400.0}) {
    for (double s : {0.02, 0.1, 0.3, 1.0, 2.5}) {
      for (bool call : {true, false}) {
        const double reference = quantLibBlack(call, K, F, s);
        const double x = std::log(F / K);
        const double otm = std::sqrt(F * K) * normalisedBlack(-std::fabs(x), s).value;
        const bool inTheMoney = call ? x > 0 : x < 0;
        const double ours = otm + (inTheMoney ? (call ? 1 : -1) * (F - K) : 0.0);
        if (otm < 1e-6 * F) {
          continue;
        }
        EXPECT_NEAR(ours, reference, 1e-13 * reference + 1e-14 * F) << K << " " << s << " " << call;
        const double ql = quantLibImpliedStdDev(call, K, F, reference);
        const double mine = impliedVolatility(reference, F, 0.0, 0.0, 1.0, call, K);
        EXPECT_NEAR(mine, ql, 1e-7 * s) << K << " " << s << " " << call;
        EXPECT_NEAR(mine, s, 1e-12 * s / std::min(1.0, otm / reference)) << K << " " << s << " " << call;
      }
    }
  }
}

// The published check: Heston's 10.394218565 at spot 100, rate 0.05, T 1, K 100
// has a volatility whose Black price gives it back to 1e-12.
TEST(ImpliedVolatility, ReproducesAPriceTo1e12) {
  const double price = 10.394218565150158;
  const double vol = impliedVolatility(price, 100, 0.05, 0.0, 1.0, true, 100);
  const double F = 100 * std::exp(0.05);
  const double back = std::exp(-0.05) * std::sqrt(F * 100) * normalisedBlack(std::log(F / 100), vol).value;
  EXPECT_NEAR(back, price, 1e-12 * price);
  EXPECT_NEAR(std::exp(-0.05) * quantLibBlack(true, 100, F, vol), price, 1e-12 * price);
}

// x = 0: b = erf(s/(2√2)) exactly, from the smallest volatilities to the largest.
TEST(ImpliedVolatility, AtTheMoneyIsTheErrorFunction) {
  for (double s : {1e-8, 1e-4, 0.01, 0.2, 1.0, 4.0, 8.0}) {
    const double beta = std::erf(s / (2.0 * std::sqrt(2.0)));
    EXPECT_NEAR(normalisedBlack(0.0, s).value, beta, 1e-15 * beta) << s;
    EXPECT_NEAR(normalisedImpliedVol(0.0, beta), s, 4e-15 * s) << s;
  }
}

// Our erfcx against e^{z²}·erfc(z) in long double, z² split exactly so the
// reference's exponential carries no rounding of the square.
TEST(ImpliedVolatility, ErfcxAgainstLongDouble) {
  EXPECT_NEAR(erfcx(0.0), 1.0, DBL_EPSILON);
  EXPECT_EQ(erfcx(INFINITY), 0.0);
  double worst = 0.0;
  for (int i = 0; i <= 20000; ++i) {
    const double z = i < 10000 ? 4.0 * i / 10000 : 4.0 + 96.0 * (i - 10000) / 10000;
    const long double hi = static_cast<long double>(z) * z;
    const long double lo = std::fmal(z, z, -hi);
    const long double reference = std::erfc(static_cast<long double>(z)) * std::exp(hi) * (1.0L + lo);
    worst = std::max(worst, static_cast<double>(std::fabs((erfcx(z) - reference) / reference)));
  }
  EXPECT_LT(worst, 3.0 * DBL_EPSILON) << worst / DBL_EPSILON << " ulps";
}

// The normalised Black price in long double straight from Φ, and its
// complement to the bound (a sum of positive terms), for x ≤ 0.
long double blackLongDouble(long double x, long double s, bool complement) {
  const long double h = x / s;
  const long double t = s / 2;
  const long double r = std::sqrt(2.0L);
  const long double down = std::exp(-x / 2) * std::erfc(-(h - t) / r) / 2;
  if (complement) {
    return std::exp(x / 2) * std::erfc((h + t) / r) / 2 + down;
  }
  return std::exp(x / 2) * std::erfc(-(h + t) / r) / 2 - down;
}

// The volatility of the long-double Black price of (x, s) gives back s within
// 1e-14 plus what one rounding of the price moves it; false (nothing checked)
// where long double has lost its digits to the cancellation.
bool roundTrips(double x, double s) {
  const long double up = std::exp(x / 2.0L) * std::erfc(-(x / s + s / 2.0L) / std::sqrt(2.0L)) / 2;
  const long double exact = blackLongDouble(x, s, false);
  if (!(exact > 1e-300L) || up > 1e3L * exact) {
    return false;
  }
  const double beta = static_cast<double>(exact);
  const double vega = std::exp(logNormalisedVega(x, s));
  EXPECT_NEAR(normalisedImpliedVol(x, beta), s, 1e-14 * s + 2.0 * DBL_EPSILON * beta / vega) << x << " " << s;
  return true;
}

// The start's branch points, the inflection point s_c = √(2|x|) and where its
// tangent meets 0 and the bound, and either side of them: prices from
// long-double Black where it keeps its digits, the volatility within 1e-14
// plus what one rounding of the price moves it.
TEST(ImpliedVolatility, RoundTripAroundTheBranchPoints) {
  int checked = 0;
  for (double x : {-1e-10, -1e-4, -0.01, -0.3, -1.0, -3.0, -6.9, -20.0}) {
    const double sc = std::sqrt(-2.0 * x);
    const double bc = normalisedBlack(x, sc).value;
    const double vc = std::exp(logNormalisedVega(x, sc));
    for (double point : {sc - bc / vc, sc, sc + (std::exp(0.5 * x) - bc) / vc}) {
      for (double offset : {-1e-2, -1e-6, -1e-12, 0.0, 1e-12, 1e-6, 1e-2}) {
        const double s = point * (1.0 + offset);
        if (!(s > 0.0)) {
          continue;
        }
        checked += roundTrips(x, s);
      }
    }
  }
  EXPECT_GT(checked, 100);
}

// Densely across the two middle branches, from s_l to s_u, where one step of
// fifth-degree series reversion from the rational cubic's start is taken as
// enough when it moves s by up to 5e-3: prices from long-double Black, the
// volatility within 1e-14 plus what one rounding of the price moves it.
TEST(ImpliedVolatility, RoundTripAcrossTheMiddleBranches) {
  int checked = 0;
  for (int i = 0; i <= 60; ++i) {
    const double x = -std::pow(10.0, -6.0 + 7.3 * i / 60);  // -1e-6 to -20
    const double sc = std::sqrt(-2.0 * x);
    const double bc = normalisedBlack(x, sc).value;
    const double vc = std::exp(logNormalisedVega(x, sc));
    const double sl = std::max(sc - bc / vc, 0.0);
    const double su = sc + (std::exp(0.5 * x) - bc) / vc;
    for (int j = 1; j < 200; ++j) {
      const double s = sl + (su - sl) * j / 200;
      checked += roundTrips(x, s);
    }
  }
  EXPECT_GT(checked, 10000);
}

// Prices up to one part in 1e15 below the bound: the volatility gives back
// what is left to the bound, e^{x/2} - β (exact here), to 1e-13, in long double.
TEST(ImpliedVolatility, NearTheUpperBound) {
  for (double x : {0.0, -1e-6, -0.5, -3.0}) {
    const double bound = std::exp(0.5 * x);
    for (int k = 1; k <= 15; ++k) {
      const double beta = bound * (1.0 - std::pow(10.0, -k));
      const double rest = bound - beta;
      const double s = normalisedImpliedVol(x, beta);
      ASSERT_TRUE(std::isfinite(s) && s > 0.0) << x << " " << k;
      const long double back = blackLongDouble(x, s, true);
      EXPECT_NEAR(static_cast<double>(back / rest), 1.0, 1e-13) << x << " " << k << " " << s;
      EXPECT_NEAR(normalisedBlackComplement(x, s) / rest, 1.0, 1e-13) << x << " " << k;
    }
  }
}

// Prices down to 1e-300 of √(FK) in the lower wing and at moneyness near 0:
// ln b of the volatility gives back ln β to 1e-14, and never a silent 0.
TEST(ImpliedVolatility, SmallPricesAndSmallMoneyness) {
  for (double x : {0.0, -1.1e-16, -1e-12, -1e-3, -0.7, -2.0, -6.9}) {
    for (int k = 3; k <= 300; k += 9) {
      const double beta = std::pow(10.0, -k);
      if (!(beta < std::exp(0.5 * x))) {
        continue;
      }
      const double s = normalisedImpliedVol(x, beta);
      ASSERT_TRUE(s > 0.0 && std::isfinite(s)) << x << " " << k;
      EXPECT_NEAR(normalisedBlack(x, s).logValue, std::log(beta), 1e-14 * std::fabs(std::log(beta)) + 1e-15)
          << x << " " << k << " " << s;
    }
  }
}

void expectRefused(double price, bool call, double strike, const std::string& text) {
  try {
    impliedVolatility(price, 100, 0.05, 0.01, 1.0, call, strike);
    ADD_FAILURE() << "gave a volatility for " << price;
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(text), std::string::npos) << e.what();
  }
}

TEST(ImpliedVolatility, PricesOutsideTheBoundsAreRefused) {
  const double discount = std::exp(-0.05);
  const double forwardValue = 100 * std::exp(-0.01);
  // Below the intrinsic value of the forward, and at or above the upper bound.
  expectRefused(forwardValue - 90 * discount - 1e-9, true, 90, "below the option's intrinsic value");
  expectRefused(-1e-12, true, 120, "below the option's intrinsic value");
  expectRefused(110 * discount - forwardValue - 1e-9, false, 110, "below the option's intrinsic value");
  expectRefused(forwardValue, true, 90, "upper bound");
  expectRefused(90 * discount * 1.0000001, false, 90, "upper bound");
  // Exactly the intrinsic value: no time value, volatility 0.
  EXPECT_EQ(impliedVolatility(0.0, 100, 0.05, 0.01, 1.0, true, 120), 0.0);
  EXPECT_EQ(impliedVolatility(0.0, 100, 0.05, 0.01, 1.0, false, 80), 0.0);
  // A time value smaller than any double resolves stays a positive volatility, never 0.
  const double tiny = impliedVolatility(1e-300, 100, 0.05, 0.01, 1.0, true, 300);
  EXPECT_GT(tiny, 0.0);
  EXPECT_TRUE(std::isfinite(tiny));
}

TEST(ImpliedVolatility, BadArgumentsAreRefused) {
  EXPECT_THROW(impliedVolatility(NAN, 100, 0.05, 0, 1, true, 100), std::runtime_error);
  EXPECT_THROW(impliedVolatility(5, 0, 0.05, 0, 1, true, 100), std::runtime_error);
  EXPECT_THROW(impliedVolatility(5, 100, 0.05, 0, 0, true, 100), std::runtime_error);
  EXPECT_THROW(impliedVolatility(5, 100, 0.05, 0, 1, true, -100), std::runtime_error);
  EXPECT_THROW(impliedVolatility(5, 100, INFINITY, 0, 1, true, 100), std::runtime_error);
}

}  // namespace
}  // namespace Tarvik
