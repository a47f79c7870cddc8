// A knock-in the scheme cannot price as asked says so in the knock-in's terms:
// the accuracy and work limit the user gave, not a leg's shares of them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "Precise/Parities.h"
#include "Precise/PrecisePricer.h"
#include "RequestFixture.h"
#include "products/HestonParams.h"
#include "products/DoubleNoTouch.h"
#include "products/KnockIn.h"
#include "request/PriceWithGreeksRequest.h"

using namespace Tarvik;

namespace {

const HestonParams params = makeHestonParams(100, 0.03, 0.04, 1.5, 0.06, 0.5, -0.5, 0.09);

std::string knockInText(double rebate, bool formula, double tolerance, std::int64_t work) {
  const KnockIn product(0.5, 100, 0, 80, 120, rebate);
  AccuracyGoal goal;
  goal.tolerance = tolerance;
  return test_support::raisedText([&] { priceKnockIn(product, params, goal, StopQuery{}, work, formula); });
}

TEST(KnockInText, ARefusalQuotesTheAccuracyAndWorkTheUserGave) {
  struct Case {
    const char* what;
    double rebate;
    bool formula;
    const char* parity;
    const char* shares[2];  // what a leg was given, its tolerance and work, where they are not the user's
  };
  // Asked 1e-06 within 200000 node-steps: the legs were given a half or a third of each.
  const Case cases[] = {
      {"the vanilla by the formula, no rebate", 0, true, "vanilla - knock-out, and the knock-out",
       {nullptr, nullptr}},
      {"the vanilla by the formula, a rebate", 5, true,
       "vanilla - knock-out + rebate x no-touch, and the knock-out",
       {"(5e-07)", "1e+05"}},
      {"every leg by the scheme", 5, false,
       "vanilla - knock-out + rebate x no-touch, and the vanilla",
       {"(3.33e-07)", "6.67e+04"}},
  };
  for (const Case& c : cases) {
    const std::string text = knockInText(c.rebate, c.formula, 1e-6, 200000);
    const std::string head = "Err: the accuracy asked (1e-06) was not reached within the work limit of 2e+05 "
                             "node-steps: the knock-in is " +
                             std::string(c.parity) + " alone has an error estimate of ";
    EXPECT_EQ(text.rfind(head, 0), 0u) << c.what << ": " << text;
    EXPECT_NE(text.find(" at the grid "), std::string::npos) << c.what << ": " << text;
    // Whole in a cell, which shows at most 255 characters.
    EXPECT_LT(text.substr(0, text.find(" @ ")).size(), 230u) << text;
    // No leg's share in it (with the formula and no rebate the knock-out has the whole).
    if (c.shares[0] != nullptr) {
      EXPECT_EQ(text.find(c.shares[0]), std::string::npos) << c.what << ": " << text;
      EXPECT_EQ(text.find(c.shares[1]), std::string::npos) << c.what << ": " << text;
    }
  }
}

// The rebate's leg adds the rebate times its own estimate to the knock-in's.
TEST(KnockInText, TheNoTouchsEstimateIsWeightedByTheRebate) {
  const double rebate = 1000;
  const std::int64_t work = 2000000;
  const KnockIn product(0.5, 100, 0, 80, 120, rebate);
  AccuracyGoal goal;
  goal.tolerance = 1e-2;
  const std::string text =
      test_support::raisedText([&] { priceKnockIn(product, params, goal, StopQuery{}, work, true); });
  // The no-touch alone, on its share: the knock-out's half of the accuracy over the rebate, half the work.
  AccuracyGoal share;
  share.tolerance = goal.tolerance / 2 / rebate;
  const std::string leg = test_support::raisedText(
      [&] { pricePrecise(DoubleNoTouch(0.5, 100, 0, 80, 120), params, share, StopQuery{}, work / 2); });
  const std::string weighted = "rebate x no-touch alone has an error estimate of ";
  const std::string own = "the error estimate is ";
  ASSERT_NE(text.find(weighted), std::string::npos) << text;
  ASSERT_NE(leg.find(own), std::string::npos) << leg;
  const double shown = std::stod(text.substr(text.find(weighted) + weighted.size()));
  const double legEstimate = std::stod(leg.substr(leg.find(own) + own.size()));
  // Both shown to three digits.
  EXPECT_NEAR(shown, rebate * legEstimate, 5e-3 * shown) << text << "\n" << leg;
  // On the leg's own last grid.
  const auto gridOf = [](const std::string& t) {
    const std::size_t at = t.find(" at the grid ");
    return at == std::string::npos ? std::string() : t.substr(at, t.find(" @ ") - at);
  };
  EXPECT_FALSE(gridOf(leg).empty()) << leg;
  EXPECT_EQ(gridOf(text), gridOf(leg));
}

// A fixed grid too large for the knock-in's pricings names them and the cell's whole limit.
TEST(KnockInText, AFixedGridTooLargeNamesThePricingsAndTheWholeLimit) {
  const std::string text = test_support::raisedText([] {
    priceWithGreeksRequest("KnockIn", columnOf({100, 0.03, 0.04, 0.5, 1.5, 0.06, 0.5, -0.5, 0.09}),
                           columnOf({100, 300, 600}), 1, 100, 80, 120, 5, StopQuery{}, "pde");
  });
  EXPECT_EQ(text.rfind("Err: the grid is too large: ", 0), 0u) << text;
  EXPECT_NE(text.find(") for each of the knock-in's 3 pricings (vanilla, knock-out, no-touch), limit 50000000 in all"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("16666666"), std::string::npos) << text;
  EXPECT_LT(text.substr(0, text.find(" @ ")).size(), 255u) << text;
}

// Finer than the formula's own estimate: said at once, not after the scheme's whole work.
TEST(KnockInText, AnAccuracyFinerThanTheFormulaIsSaidAtOnce) {
  const std::string text = knockInText(5, true, 1e-16, 50000000);
  EXPECT_EQ(text.rfind("Err: the accuracy asked (1e-16) is finer than the formula reaches for the knock-in's vanilla: "
                       "its error estimate is ",
                       0),
            0u)
      << text;
}

}  // namespace
