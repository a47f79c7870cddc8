// X_BrantelPrice on a barrier the spot has touched already, on either side, a
// single barrier as well as two, a spot exactly on a barrier included: the
// knock-out is its rebate, the no-touch 0, the one-touch e^(-rT), the
// knock-in the vanilla; X_Brantel keeps refusing what it does not price.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ReferencePrices.h"
#include "RequestFixture.h"
#include "request/PriceWithGreeksRequest.h"
#include "request/RequestRanges.h"

using namespace Tarvik;

namespace {

constexpr double rate = 0.05, dividend = 0.01, maturity = 1;

MatrixPtr modelAt(double spot) { return columnOf({spot, rate, dividend, maturity, 2, 0.04, 0.3, -0.7, 0.04}); }

HestonModel referenceAt(double spot) { return {spot, rate, dividend, maturity, 2, 0.04, 0.3, -0.7, 0.04}; }

struct Layout {
  const char* what;
  double spot, lower, upper;  // 0: no barrier on that side
};

// Every way a spot can have touched: beyond or on a single lower or upper
// barrier, below, above or on either barrier of two.
const Layout layouts[] = {
    {"below a single lower barrier", 79.92, 80, 0},   {"on a single lower barrier", 80, 80, 0},
    {"above a single upper barrier", 130, 0, 120},    {"on a single upper barrier", 120, 0, 120},
    {"below a corridor", 70, 80, 120},                {"above a corridor", 150, 80, 120},
    {"on a corridor's lower barrier", 80, 80, 120},   {"on a corridor's upper barrier", 120, 80, 120},
};

PriceAndGreeks priced(const char* product, double spot, int callPut, double lower, double upper, double rebate,
                      const MatrixPtr& accuracy = nullptr, const std::string& method = {}) {
  return priceWithGreeksRequest(product, modelAt(spot), accuracy, callPut, 100, lower, upper, rebate, StopQuery{},
                                method);
}

void expectExactly(const PriceAndGreeks& r, double price, double theta, const std::string& what) {
  EXPECT_EQ(r.price, price) << what;
  EXPECT_EQ(r.delta, 0.0) << what;
  EXPECT_EQ(r.gamma, 0.0) << what;
  EXPECT_EQ(r.vega, 0.0) << what;
  EXPECT_EQ(r.theta, theta) << what;
  EXPECT_EQ(r.error, 0.0) << what;
}

// Nothing is left to price: the payment due, exactly, with no grid behind it.
TEST(TouchedBarriers, KnockOutsNoTouchesAndTouchesGiveWhatTheyPay) {
  const double discount = std::exp(-rate * maturity);
  for (const Layout& l : layouts) {
    for (const int callPut : {1, 0}) {
      for (const double rebate : {0.0, 2.5, -1.0}) {
        const std::string what = std::string(l.what) + (callPut == 1 ? ", call" : ", put") + ", rebate " +
                                 std::to_string(rebate);
        expectExactly(priced("Barrier", l.spot, callPut, l.lower, l.upper, rebate), rebate, 0.0, what);
      }
      expectExactly(priced("DNT", l.spot, callPut, l.lower, l.upper, 0), 0.0, 0.0, l.what);
      // Paid at maturity: its value grows by r e^(-rτ) a year as the payment comes nearer.
      const PriceAndGreeks touch = priced("Touch", l.spot, callPut, l.lower, l.upper, 0);
      expectExactly(touch, discount, rate * discount, l.what);
      EXPECT_EQ(touch.grid.timeSteps, 0) << l.what;
      // The method does not matter, nor does a fixed grid.
      expectExactly(priced("Touch", l.spot, callPut, l.lower, l.upper, 0, columnOf({8, 24, 16}), "pde"), discount,
                    rate * discount, l.what);
    }
  }
}

// A knock-in touched is the vanilla: under "auto" the formula's, against the
// independent semi-analytic reference; the rebate, paid only when no barrier
// is touched, is gone.
TEST(TouchedBarriers, AKnockInIsTheVanilla) {
  for (const Layout& l : layouts) {
    for (const int callPut : {1, 0}) {
      for (const double rebate : {0.0, 3.0}) {
        const std::string what = std::string(l.what) + (callPut == 1 ? ", call" : ", put");
        const PriceAndGreeks in = priced("KnockIn", l.spot, callPut, l.lower, l.upper, rebate);
        const PriceAndGreeks vanilla = priced("Vanilla", l.spot, callPut, 0, 0, 0);
        const double reference =
            callPut == 1 ? hestonCall(referenceAt(l.spot), 100) : hestonPut(referenceAt(l.spot), 100);
        EXPECT_TRUE(in.formula) << what;
        EXPECT_NEAR(in.price, reference, 1e-9) << what;
        EXPECT_EQ(in.price, vanilla.price) << what;
        EXPECT_EQ(in.delta, vanilla.delta) << what;
        EXPECT_EQ(in.gamma, vanilla.gamma) << what;
        EXPECT_EQ(in.vega, vanilla.vega) << what;
        EXPECT_EQ(in.theta, vanilla.theta) << what;
        EXPECT_EQ(in.error, vanilla.error) << what;
      }
    }
  }
}

// Under "pde", or with a fixed grid, the knock-in touched is the scheme's
// vanilla: the same pricing as the "Vanilla" asked the same way, within its
// accuracy of the reference.
TEST(TouchedBarriers, UnderTheSchemeAKnockInIsTheSchemesVanilla) {
  const Layout below = layouts[0];
  const Layout above = layouts[5];
  for (const Layout& l : {below, above}) {
    const double reference = hestonPut(referenceAt(l.spot), 100);
    const MatrixPtr tolerance = columnOf({1e-3});
    const PriceAndGreeks in = priced("KnockIn", l.spot, 0, l.lower, l.upper, 2, tolerance, "pde");
    const PriceAndGreeks vanilla = priced("Vanilla", l.spot, 0, 0, 0, 0, tolerance, "pde");
    EXPECT_FALSE(in.formula) << l.what;
    EXPECT_GT(in.grid.timeSteps, 0) << l.what;
    EXPECT_EQ(in.price, vanilla.price) << l.what;
    EXPECT_EQ(in.delta, vanilla.delta) << l.what;
    EXPECT_EQ(in.gamma, vanilla.gamma) << l.what;
    EXPECT_EQ(in.error, vanilla.error) << l.what;
    EXPECT_NEAR(in.price, reference, 1e-3) << l.what;

    const MatrixPtr grid = columnOf({16, 48, 32});
    const PriceAndGreeks fixedIn = priced("KnockIn", l.spot, 0, l.lower, l.upper, 2, grid);
    const PriceAndGreeks fixedVanilla = priced("Vanilla", l.spot, 0, 0, 0, 0, grid);
    EXPECT_FALSE(fixedIn.formula) << l.what;
    EXPECT_EQ(fixedIn.price, fixedVanilla.price) << l.what;
    EXPECT_EQ(fixedIn.error, fixedVanilla.error) << l.what;
    EXPECT_NEAR(fixedIn.price, reference, fixedIn.error) << l.what;
  }
  // "analytic" still has no formula for a knock-in, touched or not.
  EXPECT_NE(test_support::raisedText([] { priced("KnockIn", 70, 0, 80, 0, 0, nullptr, "analytic"); })
                .find("a \"KnockIn\" has no formula here"),
            std::string::npos);
}

// A spot ladder that runs through the barrier: inside, the priced value; from
// the barrier on, the value the contract pays; nowhere a text.
TEST(TouchedBarriers, ASpotLadderRunsThroughTheBarrier) {
  const MatrixPtr grid = columnOf({8, 24, 16});
  const double discount = std::exp(-rate * maturity);
  for (const double spot : {90.0, 105.0, 119.999, 120.0, 125.0, 150.0}) {
    const PriceAndGreeks out = priced("Barrier", spot, 1, 0, 120, 0.5, grid);
    const PriceAndGreeks touch = priced("Touch", spot, 1, 0, 120, 0, grid);
    if (spot >= 120) {
      EXPECT_EQ(out.price, 0.5) << spot;
      EXPECT_EQ(touch.price, discount) << spot;
    } else {
      EXPECT_GT(out.grid.timeSteps, 0) << spot;
      EXPECT_GT(touch.grid.timeSteps, 0) << spot;
      EXPECT_LE(touch.price, discount) << spot;
    }
  }
}

// X_Brantel keeps its checks: a spot outside its corridor cannot be priced there.
TEST(TouchedBarriers, XBrantelKeepsItsOwnRefusal) {
  const MatrixPtr settings = settingsRange(8, 24, 10, SolverChoice::ownGmres);
  const std::string text = requestError("DNT", modelAt(130), settings, 1, 100, 80, 120);
  EXPECT_EQ(text.rfind("Err: interpolation failed @ Interpolation.cpp : Line ", 0), 0u) << text;
}

}  // namespace
