// X_BrantelImpliedVol at its lower bound: a price that is the bound as
// another program rounds it, above or below the add-in's own, gives
// volatility 0; one further below is refused with digits enough to tell it
// from the bound, one further above has a volatility.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "Analytic/ImpliedVolatility.h"
#include "RequestFixture.h"
#include "request/ImpliedVolRequest.h"

using namespace Tarvik;

namespace {

struct Market {
  double spot, rate, dividend, maturity, strike;
  bool call;
};

// The discounted intrinsic value of the forward, in long double, rounded once
// to double: the bound as a careful program computes it.
double roundedBound(const Market& m) {
  using wide = long double;
  const wide prepaid = static_cast<wide>(m.spot) * std::exp(-static_cast<wide>(m.dividend) * m.maturity);
  const wide strikePart = static_cast<wide>(m.strike) * std::exp(-static_cast<wide>(m.rate) * m.maturity);
  return static_cast<double>(m.call ? prepaid - strikePart : strikePart - prepaid);
}

double volatilityOf(double price, const Market& m) {
  return impliedVolRequest(price, m.spot, m.rate, m.dividend, m.maturity, m.call ? 1 : 0, m.strike);
}

// In and near the money, short and long, rates of either sign: the bound
// computed in long double and the bound computed in double as a spreadsheet
// does it (the same formula, other roundings) are both the bound.
TEST(ImpliedVolBound, ThePriceAtTheBoundAsRoundedGivesZero) {
  std::mt19937_64 random(25);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  int checked = 0;
  int belowOurs = 0;
  for (int k = 0; k < 4000; ++k) {
    Market m;
    m.spot = 1 + 999 * unit(random);
    m.call = k % 2 == 0;
    m.strike = m.spot * (m.call ? 0.2 + 0.85 * unit(random) : 0.95 + 0.85 * unit(random));
    m.rate = -0.05 + 0.25 * unit(random);
    m.dividend = -0.02 + 0.12 * unit(random);
    m.maturity = 0.01 + 30 * unit(random);
    const double careful = roundedBound(m);
    if (!(careful > 0)) {
      continue;
    }
    ++checked;
    // A spreadsheet's order: the discount first, the spot's part last.
    const double sheet = m.call ? m.spot / std::exp(m.dividend * m.maturity) - m.strike * std::exp(-m.rate * m.maturity)
                                : m.strike / std::exp(m.rate * m.maturity) - m.spot * std::exp(-m.dividend * m.maturity);
    const double ours = blackPriceBounds(m.spot, m.rate, m.dividend, m.maturity, m.call, m.strike).lower;
    for (const double price : {careful, sheet}) {
      // Below the bound as computed here: refused before it allowed for rounding.
      belowOurs += price < ours;
      const std::string text = test_support::raisedText([&] { EXPECT_EQ(volatilityOf(price, m), 0.0); });
      EXPECT_EQ(text, "") << "spot " << m.spot << " strike " << m.strike << " rate " << m.rate << " dividend "
                          << m.dividend << " maturity " << m.maturity;
    }
  }
  EXPECT_GT(checked, 2000);
  EXPECT_GT(belowOurs, checked / 10);
}

// A time value the bound's digits can tell is inverted: a millionth of the
// price, or a billionth, above the bound has a volatility that gives it back.
TEST(ImpliedVolBound, ATimeValueAboveTheBoundsRoundingHasAVolatility) {
  const Market m{100, 0.05, 0, 1, 90, true};
  const double bound = roundedBound(m);
  for (const double part : {1e-6, 1e-9, 1e-12}) {
    const double vol = volatilityOf(bound * (1 + part), m);
    EXPECT_GT(vol, 0.0) << part;
    EXPECT_LT(vol, 0.1) << part;
  }
}

// Further below than any rounding of the bound: refused, and the text shows
// the two numbers to the last digit that tells them apart.
TEST(ImpliedVolBound, APriceFurtherBelowIsRefusedWithDigitsThatTellItFromTheBound) {
  const Market m{100, 0.05, 0, 1, 90, true};
  const double bound = roundedBound(m);
  for (const double price : {14.38935179, bound * (1 - 1e-13), bound - 1e-11}) {
    const std::string text = test_support::raisedText([&] { volatilityOf(price, m); });
    const std::string head = "Err: price ";
    ASSERT_EQ(text.rfind(head, 0), 0u) << text;
    const std::size_t is = text.find(" is below the call's lower bound ");
    ASSERT_NE(is, std::string::npos) << text;
    const std::string shownPrice = text.substr(head.size(), is - head.size());
    const std::size_t boundAt = is + std::string(" is below the call's lower bound ").size();
    const std::string shownBound = text.substr(boundAt, text.find(' ', boundAt) - boundAt);
    EXPECT_EQ(std::stod(shownPrice), price) << text;
    EXPECT_NE(shownPrice, shownBound) << text;
    EXPECT_NEAR(std::stod(shownBound), bound, 1e-13 * bound) << text;
  }
  EXPECT_NE(test_support::raisedText([&] { volatilityOf(14.38935179, m); })
                .find("price 14.38935179 is below the call's lower bound 14.389351794935735 (S e^(-qT) - K e^(-rT))"),
            std::string::npos);
}

}  // namespace
