// X_BrantelPrice's guard: the range a product's value can take, a price far
// outside it refused, a price within its estimate of a bound returned at it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "RequestFixture.h"
#include "products/AmericanVanilla.h"
#include "products/DoubleNoTouch.h"
#include "products/HestonParams.h"
#include "products/KnockIn.h"
#include "products/Touch.h"
#include "request/PriceBounds.h"
#include "request/PriceWithGreeksRequest.h"

using namespace Tarvik;

namespace {

// One contract on one market, with its bounds worked out here from the payoff.
struct BoundCase {
  const char* what;
  const char* product;  // as X_BrantelPrice names it
  int callPut;          // 1 call, 0 put
  // A barrier of 0 means none on that side. The rebate enters the bounds for "Barrier" and
  // "KnockIn" alone.
  double strike, lower, upper, rebate;
  double spot, rate, dividend, maturity;
};

// Kept apart from the ValueRange that valueRange returns, so the test compares two separate
// derivations.
struct Expected {
  double lower, upper;
};

// Works from the forward values S e^(-qT) and K e^(-rT), which is why no volatility number is
// needed. The product names tested one by one return early; what falls through to the end is the
// knock-out.
Expected expectedBounds(const BoundCase& c) {
  const double spotForward = c.spot * std::exp(-c.dividend * c.maturity);
  const double discount = std::exp(-c.rate * c.maturity);
  const double strikeForward = c.strike * discount;
  const std::string product = c.product;
  if (product == "Vanilla") {
    // The lower bound is the forward's value floored at 0. For the deep in-the-money put with r =
    // -0.01, K e^(-rT) is 151.51 and S e^(-qT) is 99.00, so the range is 52.50 to 151.51: under a
    // negative rate the upper bound lies above the strike of 150.
    return c.callPut == 1 ? Expected{std::max(0.0, spotForward - strikeForward), spotForward}
                          : Expected{std::max(0.0, strikeForward - spotForward), strikeForward};
  }
  if (product == "DNT" || product == "Touch") {
    // Either contract pays 1 or nothing at maturity, so the cap is the discount factor itself.
    // With r = -0.01 over half a year that is 1.005, above 1.
    return {0.0, discount};
  }
  const double vanillaMost = c.callPut == 1 ? spotForward : strikeForward;
  if (product == "KnockIn") {
    // The vanilla's payoff if touched, else the rebate at maturity.
    return {std::min(0.0, c.rebate * discount), vanillaMost + std::max(0.0, c.rebate * discount)};
  }
  if (product == "American") {
    // Exercise is allowed at once, so today's payoff is a floor beside the European one. The put
    // struck at 110 has 10 now against 4.64 from the forwards, so 10 counts; the put at 100 with r
    // = -0.01 has 0 now against 1.005, so the forwards count.
    const double now = c.callPut == 1 ? c.spot - c.strike : c.strike - c.spot;
    const double european = c.callPut == 1 ? spotForward - strikeForward : strikeForward - spotForward;
    // The holder picks the exercise time, so the cap takes the larger of the undiscounted and the
    // fully discounted amount. The factor differs from 1 only when the dividend (call) or the rate
    // (put) is negative.
    const double most = c.callPut == 1 ? c.spot * std::max(1.0, std::exp(-c.dividend * c.maturity))
                                       : c.strike * std::max(1.0, discount);
    return {std::max({0.0, now, european}), most};
  }
  // No upper barrier pays at most the vanilla, no lower one K - 0.
  const double upper = c.upper > 0 ? c.upper : HUGE_VAL;
  // The rebate is worth its amount discounted from the hit, some time in [0, T].
  const double rebateMost = c.rebate * std::max(1.0, discount);
  // A surviving call ends below U, so it pays less than U - K. With K = 130 and U = 120 this is 0
  // and, without a rebate, both bounds are 0. Without an upper barrier the first term is infinite
  // and the minimum picks S e^(-qT).
  const double payoffMost = c.callPut == 1 ? std::min(std::max(upper - c.strike, 0.0) * discount, spotForward)
                                           : std::max(c.strike - c.lower, 0.0) * discount;
  // A negative rebate can only lower the value, so it moves the lower bound and leaves the upper
  // one alone; a positive one does the reverse.
  return {std::min(0.0, rebateMost), payoffMost + std::max(0.0, rebateMost)};
}

// The last five numbers are the same for every case, since the bounds do not depend on them.
MatrixPtr modelFor(const BoundCase& c) {
  return columnOf({c.spot, c.rate, c.dividend, c.maturity, 2, 0.04, 0.3, -0.7, 0.04});
}

// The numbers in a row run callPut, strike, lower, upper, rebate, then spot, rate, dividend,
// maturity. PricesLieWithinTheirBounds picks the deep out-of-the-money call by its position, so a
// row put before it shifts that check to another contract.
const std::vector<BoundCase> boundCases = {
    {"ATM call", "Vanilla", 1, 100, 0, 0, 0, 100, 0.05, 0, 1},
    {"deep ITM call, q > 0", "Vanilla", 1, 60, 0, 0, 0, 100, 0.03, 0.02, 2},
    {"deep OTM call", "Vanilla", 1, 300, 0, 0, 0, 100, 0.05, 0, 1},
    {"deep ITM put, r < 0", "Vanilla", 0, 150, 0, 0, 0, 100, -0.01, 0.01, 1},
    {"ATM put", "Vanilla", 0, 100, 0, 0, 0, 100, 0.05, 0, 1},
    {"knock-out call", "Barrier", 1, 100, 80, 120, 0, 100, 0.05, 0, 1},
    {"knock-out call, rebate", "Barrier", 1, 90, 80, 120, 2.5, 100, 0.05, 0.02, 2},
    {"knock-out call, strike above U", "Barrier", 1, 130, 80, 120, 0, 100, 0.05, 0, 1},
    {"knock-out put, negative rebate", "Barrier", 0, 105, 70, 125, -1, 100, 0.03, 0.01, 1},
    {"knock-out put, r < 0, rebate", "Barrier", 0, 100, 80, 120, 1, 100, -0.02, 0, 1},
    {"no-touch", "DNT", 1, 100, 80, 120, 0, 100, 0.05, 0, 1},
    {"no-touch, r < 0", "DNT", 1, 100, 90, 115, 0, 95, -0.01, 0.03, 0.5},
    {"up-and-out call", "Barrier", 1, 100, 0, 130, 0, 100, 0.05, 0, 1},
    {"down-and-out put, rebate", "Barrier", 0, 100, 80, 0, 1.5, 100, 0.05, 0, 1},
    {"down-and-out call", "Barrier", 1, 100, 85, 0, 0, 100, 0.03, 0.01, 1},
    {"single no-touch", "DNT", 1, 100, 0, 125, 0, 100, 0.05, 0, 1},
    {"knock-in call, rebate", "KnockIn", 1, 100, 0, 120, 2, 100, 0.05, 0, 1},
    {"knock-in put, negative rebate", "KnockIn", 0, 100, 80, 120, -1, 100, 0.03, 0.01, 1},
    {"one-touch", "Touch", 1, 100, 0, 120, 0, 100, 0.05, 0, 1},
    {"double touch, r < 0", "Touch", 1, 100, 90, 115, 0, 95, -0.01, 0.03, 0.5},
    {"American put in the money", "American", 0, 110, 0, 0, 0, 100, 0.05, 0, 1},
    {"American call, q > r", "American", 1, 90, 0, 0, 0, 100, 0.03, 0.06, 1},
    {"American put, r < 0", "American", 0, 100, 0, 0, 0, 100, -0.01, 0, 1},
};

// The null accuracy asks for the default one; method is "pde" for the scheme or empty for the
// default choice.
PriceAndGreeks priced(const BoundCase& c, const char* method) {
  return priceWithGreeksRequest(c.product, modelFor(c), nullptr, c.callPut, c.strike, c.lower, c.upper, c.rebate,
                                StopQuery{}, method);
}

}  // namespace

TEST(ValueRange, EveryProductsBoundsFromItsPayoff) {
  for (const BoundCase& c : boundCases) {
    // Only the three market numbers the bounds use are set; the others keep their defaults.
    HestonParams params;
    params.spot = c.spot;
    params.rate = c.rate;
    params.dividend = c.dividend;
    const std::string product = c.product;
    // The product classes take a put flag, the opposite sense of callPut.
    const std::int32_t isPut = c.callPut == 1 ? 0 : 1;
    ValueRange range{};
    // The products take an absent upper barrier as infinity, not as the 0 of the table; an absent
    // lower one stays 0.
    const double upper = c.upper > 0 ? c.upper : HUGE_VAL;
    if (product == "Vanilla") {
      range = valueRange(EuropeanVanilla(c.maturity, c.strike, isPut), params);
    } else if (product == "American") {
      range = valueRange(AmericanVanilla(c.maturity, c.strike, isPut), params);
    } else if (product == "Barrier") {
      range = valueRange(DoubleBarrier(c.maturity, c.strike, isPut, c.lower, upper, c.rebate), params);
    } else if (product == "KnockIn") {
      range = valueRange(KnockIn(c.maturity, c.strike, isPut, c.lower, upper, c.rebate), params);
    } else if (product == "Touch") {
      range = valueRange(Touch(c.maturity, c.strike, c.lower, upper), params);
    } else {
      range = valueRange(DoubleNoTouch(c.maturity, c.strike, isPut, c.lower, upper), params);
    }
    const Expected e = expectedBounds(c);
    // Both tolerances scale with the upper bound, because the lower one can be a small difference
    // of two numbers of that size and carries their rounding: with an upper bound of 100 the slack
    // is 1e-11.
    EXPECT_NEAR(range.lower.value, e.lower, 1e-13 * std::max(1.0, e.upper)) << c.what;
    EXPECT_NEAR(range.upper.value, e.upper, 1e-13 * std::max(1.0, e.upper)) << c.what;
  }
}

// Every product priced at the default accuracy lies within its bounds, by the
// scheme and by the default method (the formula for the vanillas); the deep
// out-of-the-money call (worth 6.7e-11 by QuantLib's analytic engine) is
// priced by the scheme at no less than 0 and within 1e-9 of it, depending on
// the steps the ladder takes: a rounding error either side is clamped to 0.
TEST(ValueRange, PricesLieWithinTheirBounds) {
  for (const char* method : {"pde", ""}) {
    for (const BoundCase& c : boundCases) {
      const PriceAndGreeks r = priced(c, method);
      const Expected e = expectedBounds(c);
      // No tolerance here: a price returned at a bound has to be the same double as the one worked
      // out in expectedBounds, so regrouping the arithmetic there can break this by a last digit.
      EXPECT_GE(r.price, e.lower) << c.what << " " << method;
      EXPECT_LE(r.price, e.upper) << c.what << " " << method;
    }
  }
  EXPECT_NEAR(priced(boundCases[2], "pde").price, 0.0, 1e-9);
}

TEST(ValueRange, FarOutsideIsRefusedWithinTheEstimateIsTheBound) {
  HestonParams params;
  params.spot = 100;
  params.rate = 0.05;
  params.dividend = 0;
  const DoubleNoTouch noTouch(3, 100, 0, 80, 120);
  const EuropeanVanilla call(1, 100, 0);
  const EuropeanVanilla farCall(1, 300, 0);
  const DoubleBarrier knockOut(1, 90, 0, 80, 120, 2.5);
  PriceAndGreeks r;
  // Four different nonzero greeks, so that one dropped, reset or swapped on the way through
  // withinValueRange shows up.
  r.delta = 0.1;
  r.gamma = -0.2;
  r.vega = 0.3;
  r.theta = -0.4;

  // Within the estimate of a bound: the bound, the greeks as they were.
  r.price = 0.8607079 + 2e-4;
  // The price exceeds e^(-0.15) = 0.860708 by about 2e-4, less than the estimate of 3e-4, so it is
  // moved to the bound and not refused.
  r.error = 3e-4;
  PriceAndGreeks kept = withinValueRange(noTouch, params, r);
  EXPECT_EQ(kept.price, std::exp(-0.05 * 3));
  EXPECT_EQ(kept.delta, 0.1);
  EXPECT_EQ(kept.gamma, -0.2);
  EXPECT_EQ(kept.vega, 0.3);
  EXPECT_EQ(kept.theta, -0.4);
  EXPECT_EQ(kept.error, 3e-4);
  // The same at the lower end: 4.6e-9 below 0 with an estimate of 1e-8.
  r.price = -4.6e-9;
  r.error = 1e-8;
  EXPECT_EQ(withinValueRange(noTouch, params, r).price, 0.0);
  // A rounding error below 0 with an estimate of 0.
  r.price = -1e-15;
  r.error = 0;
  EXPECT_EQ(withinValueRange(farCall, params, r).price, 0.0);
  // The estimate is still 0 from the check before. The call's lower bound is 100 - 100 e^(-0.05),
  // and a price one rounding error under it must come back as exactly that bound.
  r.price = 4.877057549928594 - 1e-15;
  EXPECT_EQ(withinValueRange(call, params, r).price, 100 - 100 * std::exp(-0.05));
  // Well between 4.877 and 100, so it is returned unchanged.
  r.price = 50;
  EXPECT_EQ(withinValueRange(call, params, r).price, 50);

  // Each row gives a price beyond a bound by more than its estimate, and the middle part of the
  // message expected for it.
  struct Refusal {
    const Product* product;
    double price, error;
    const char* text;
  };
  // The messages print rounded numbers, the estimate to three digits: 1975210 reads 1.98e+06. For
  // the knock-out, (120 - 90) e^(-0.05) = 28.5369 plus the rebate of 2.5 gives the 31.0369 quoted,
  // and 31.5 is 0.46 above it.
  const Refusal refusals[] = {
      {&noTouch, 1.2, 3e-4,
       "the price 1.2 is above the product's upper bound 0.860708 (e^(-rT)) by more than its error estimate "
       "0.0003"},
      {&noTouch, -5925626.39, 1975210,
       "the price -5.92563e+06 is below the product's lower bound 0 by more than its "
       "error estimate 1.98e+06"},
      {&call, 4.8, 1e-3,
       "the price 4.8 is below the product's lower bound 4.87706 (S e^(-qT) - K e^(-rT)) by more than its error "
       "estimate 0.001"},
      {&knockOut, 31.5, 1e-4,
       "the price 31.5 is above the product's upper bound 31.0369 ((U - K) e^(-rT) + rebate) by more than its error "
       "estimate 0.0001"},
  };
  for (const Refusal& f : refusals) {
    r.price = f.price;
    r.error = f.error;
    const std::string text = test_support::raisedText([&] { withinValueRange(*f.product, params, r); });
    // Searching backwards from position 0 matches only at the very start, so the text must begin
    // with this; whatever follows the "@" is left open.
    EXPECT_EQ(text.rfind(std::string("Err: ") + f.text +
                             ": the scheme failed here; use a finer fixed grid or a smaller accuracy @ ",
                         0),
              0u)
        << text;
  }
}
