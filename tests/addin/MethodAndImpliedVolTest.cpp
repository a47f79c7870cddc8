// X_BrantelPrice's method argument and X_BrantelImpliedVol, through xlhost as
// a worksheet drives them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "XlhostRun.h"

namespace {

using hosttest::runSample;
using nlohmann::json;

const std::string model = "{100;0.05;0;1;2;0.04;0.3;-0.7;0.04}";
// The call's semi-analytic price: QuantLib's AnalyticHestonEngine at its most
// accurate settings (the 10.394218565 of the published check).
constexpr double referenceCall = 10.394218565150158;

std::string priceCall(const std::string& accuracy, const std::string& method, const std::string& product = "Vanilla",
                      const std::string& terms = "1,100,0,0,0") {
  return "=X_BrantelPrice(\"" + product + "\"," + model + "," + accuracy + "," + terms +
         (method.empty() ? "" : "," + method) + ")";
}

std::vector<json> resultsOf(const std::vector<std::string>& formulas) {
  const hosttest::Run run = runSample({}, formulas);
  EXPECT_EQ(run.status, 0) << run.err;
  const std::vector<json> results = run.results();
  EXPECT_EQ(results.size(), formulas.size()) << run.out;
  return results;
}

std::vector<double> columnOf(const json& result) {
  std::vector<double> v;
  if (result.value("type", "") != "array") {
    ADD_FAILURE() << result.dump();
    return v;
  }
  for (const json& row : result["values"]) {
    v.push_back(row[0].get<double>());
  }
  return v;
}

// Black-Scholes by the complementary error function, written out here so that
// the round trip does not lean on the add-in's own Black price.
double blackPrice(bool call, double spot, double rate, double dividend, double maturity, double strike, double vol) {
  const double s = vol * std::sqrt(maturity);
  const double forward = spot * std::exp((rate - dividend) * maturity);
  const double d1 = std::log(forward / strike) / s + 0.5 * s;
  const double d2 = d1 - s;
  const auto normal = [](double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); };
  const double sign = call ? 1.0 : -1.0;
  return sign * std::exp(-rate * maturity) * (forward * normal(sign * d1) - strike * normal(sign * d2));
}

TEST(AddinMethod, AVanillaIsPricedByTheFormulaUnlessTheSchemeIsAsked) {
  const auto r = resultsOf({priceCall("", ""), priceCall("", "\"auto\""), priceCall("", "\"analytic\""),
                            priceCall("0.001", ""), priceCall("", "\"pde\"")});
  const std::vector<double> formula = columnOf(r[0]);
  ASSERT_EQ(formula.size(), 6u);
  EXPECT_NEAR(formula[0], referenceCall, 1e-9);
  // Row 6 is the quadrature's estimate, far below the scheme's.
  EXPECT_GT(formula[5], 0.0);
  EXPECT_LT(formula[5], 1e-12);
  EXPECT_LE(std::fabs(formula[0] - referenceCall), formula[5] + 1e-13);
  // Omitted, "auto", "analytic" and an accuracy the formula meets: the same cells.
  for (std::size_t k = 1; k < 4; ++k) {
    EXPECT_EQ(r[k]["values"], r[0]["values"]) << k;
  }
  // "pde" is the finite-element scheme at the default accuracy, 1e-3: its own
  // estimate, honest about its error against the reference.
  const std::vector<double> scheme = columnOf(r[4]);
  ASSERT_EQ(scheme.size(), 6u);
  EXPECT_GT(scheme[5], 1e-6);
  EXPECT_LT(scheme[5], 1e-3);
  EXPECT_GT(std::fabs(scheme[0] - referenceCall), 1e-8);
  EXPECT_LT(std::fabs(scheme[0] - referenceCall), 3 * scheme[5]);
}

// A fixed grid is the scheme's, whatever the method but "analytic"; the other
// products are the scheme's by default.
TEST(AddinMethod, AFixedGridAndTheOtherProductsAreTheSchemes) {
  const std::string dnt = "1,100,80,120,0";
  const std::string barrier = "0,100,80,120,0.5";
  const auto r = resultsOf({priceCall("{20;60;40}", ""), priceCall("{20;60;40}", "\"pde\""),
                            priceCall("{20;60;40}", "\"auto\""), priceCall("", "", "DNT", dnt),
                            priceCall("", "\"pde\"", "DNT", dnt), priceCall("{20;60;40}", "", "Barrier", barrier),
                            priceCall("{20;60;40}", "\"pde\"", "Barrier", barrier)});
  const std::vector<double> grid = columnOf(r[0]);
  ASSERT_EQ(grid.size(), 6u);
  EXPECT_GT(grid[5], 1e-6);
  EXPECT_NEAR(grid[0], referenceCall, 0.05);
  EXPECT_EQ(r[1]["values"], r[0]["values"]);
  EXPECT_EQ(r[2]["values"], r[0]["values"]);
  EXPECT_EQ(r[3]["type"], "array") << r[3].dump();
  EXPECT_EQ(r[4]["values"], r[3]["values"]);
  EXPECT_EQ(r[5]["type"], "array") << r[5].dump();
  EXPECT_EQ(r[6]["values"], r[5]["values"]);
}

TEST(AddinMethod, MethodsThatCannotPriceSayWhy) {
  struct Case {
    std::string formula;
    const char* text;
  };
  const Case cases[] = {
      {priceCall("", "\"PDE\""), "method: unknown method \"PDE\": use \"auto\", \"pde\" or \"analytic\", or leave it blank"},
      {priceCall("", "1"), "method is the number 1, not a name: use \"auto\", \"pde\" or \"analytic\", or leave it blank"},
      {priceCall("", "TRUE"),
       "method is the logical value TRUE, not a name: use \"auto\", \"pde\" or \"analytic\", or leave it blank"},
      {priceCall("", "\"analytic\"", "Barrier", "1,100,80,120,0"),
       "method: \"analytic\" prices only a European \"Vanilla\"; a \"Barrier\" has no formula here: use \"pde\" or "
       "\"auto\""},
      {priceCall("{20;60;40}", "\"analytic\""),
       "method: \"analytic\" takes no fixed grid, which is the scheme's: give the accuracy as a number or leave it "
       "blank, or use \"pde\""},
      {priceCall("1e-20", ""),
       "the accuracy asked (1e-20) is finer than the formula reaches: its error estimate is "},
      // The other arguments are read first.
      {priceCall("", "\"PDE\"", "Vanilla", "1,-5,0,0,0"), "strike must be a positive number, got -5"},
  };
  std::vector<std::string> formulas;
  for (const Case& c : cases) {
    formulas.push_back(c.formula);
  }
  const auto r = resultsOf(formulas);
  for (std::size_t k = 0; k < r.size() && k < std::size(cases); ++k) {
    ASSERT_EQ(r[k]["type"], "text") << cases[k].formula << " " << r[k].dump();
    const std::string text = r[k]["value"];
    EXPECT_EQ(text.rfind(std::string("Err: ") + cases[k].text, 0), 0u) << text;
    // The user's words alone: no place in the sources, no line end.
    EXPECT_EQ(text.find(" @ "), std::string::npos) << text;
    EXPECT_NE(text.back(), '\n');
  }
}

TEST(AddinImpliedVol, ThePriceOfTheFormulaComesBackFromItsVolatility) {
  const hosttest::Run run = runSample({"--log"}, {"=X_BrantelImpliedVol(10.394218565150158,100,0.05,0,1,1,100)",
                                                  "=X_BrantelImpliedVol(\"10.394218565150158\",100,0.05,0,1,1,100)",
                                                  "=X_BrantelImpliedVol(6.1,100,0.03,0.01,0.5,0,105)",
                                                  "=X_BrantelImpliedVol(1e-6,100,0.05,0,0.1,0,60)"});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto r = run.results();
  ASSERT_EQ(r.size(), 4u) << run.out;
  for (const json& v : r) {
    ASSERT_EQ(v["type"], "number") << v.dump();
  }
  const double vol = r[0]["value"];
  EXPECT_NEAR(blackPrice(true, 100, 0.05, 0, 1, 100, vol), referenceCall, 1e-12 * referenceCall);
  EXPECT_EQ(r[1]["value"], r[0]["value"]);
  const double putVol = r[2]["value"];
  EXPECT_NEAR(blackPrice(false, 100, 0.03, 0.01, 0.5, 105, putVol), 6.1, 1e-12 * 6.1);
  // A far out-of-the-money put worth a millionth: a volatility, not 0.
  const double wingVol = r[3]["value"];
  EXPECT_GT(wingVol, 0.1);
  EXPECT_NEAR(blackPrice(false, 100, 0.05, 0, 0.1, 60, wingVol), 1e-6, 1e-12 * 1e-6);

  // Registered for any thread, with its argument names and help.
  json registration;
  for (const json& line : run.logOf("xlfRegister")) {
    if (line["operands"][1] == "X_BrantelImpliedVol") {
      registration = line;
    }
  }
  ASSERT_FALSE(registration.is_null()) << run.out;
  const json& operands = registration["operands"];
  ASSERT_EQ(operands.size(), 17u);
  EXPECT_EQ(operands[2], "PPPPPPPP$");
  EXPECT_EQ(operands[4], "price,spot,rate,dividend,maturity,callPut,strike");
  for (std::size_t k = 9; k < 17; ++k) {
    EXPECT_TRUE(operands[k].is_string() && operands[k].get<std::string>().size() > 2) << k;
  }
}

TEST(AddinImpliedVol, PricesWithoutAVolatilityAndBadArgumentsSayWhy) {
  struct Case {
    const char* arguments;
    const char* text;
  };
  const Case cases[] = {
      // Below the intrinsic value of the forward, out of the money below 0, at the upper bounds.
      {"3,100,0.05,0,1,1,90", "price 3 is below the call's lower bound 14.389351794935735 (S e^(-qT) - K e^(-rT)): "
                              "no volatility gives it"},
      {"10,100,0.05,0,1,0,120", "price 10 is below the put's lower bound 14.147530940085687 (K e^(-rT) - S e^(-qT)): "
                                "no volatility gives it"},
      {"-0.01,100,0.05,0,1,1,120", "price -0.01 is below the call's lower bound 0: no volatility gives it"},
      {"100,100,0.05,0,1,1,90", "price 100 is at or above the call's upper bound 100 (S e^(-qT)): no volatility "
                                "gives it"},
      {"90,100,0.05,0.02,1,0,90", "price 90 is at or above the put's upper bound 85.61064820506427 (K e^(-rT)): no "
                                  "volatility gives it"},
      {"5,0,0.05,0,1,1,100", "spot must be a positive number, got 0"},
      {"5,100,0.05,0,0,1,100", "maturity must be a positive number of years, got 0"},
      {"5,100,0.05,0,1,1,-100", "strike must be a positive number, got -100"},
      {"5,100,2000,0,1,1,100", "rate, dividend and maturity give a forward inf or a discount factor 0 beyond double "
                               "precision: check them"},
      {",100,0.05,0,1,1,100", "price is omitted"},
      {"5,\"abc\",0.05,0,1,1,100", "spot is a text that is not a number (\"abc\")"},
      {"5,100,#N/A,0,1,1,100", "rate holds the error #N/A"},
      {"5,100,0.05,TRUE,1,1,100", "dividend is the logical value TRUE, not a number"},
      {"5,100,0.05,0,{1;2},1,100", "maturity is a range of 2 x 1 cells, not one number"},
      {"5,100,0.05,0,1,3e9,100", "callPut must be 1 for a call or 0 for a put, got 3000000000"},
      {"5,100,0.05,0,1,1", "strike is omitted"},
  };
  std::vector<std::string> formulas;
  for (const Case& c : cases) {
    formulas.push_back(std::string("=X_BrantelImpliedVol(") + c.arguments + ")");
  }
  const auto r = resultsOf(formulas);
  for (std::size_t k = 0; k < r.size() && k < std::size(cases); ++k) {
    ASSERT_EQ(r[k]["type"], "text") << formulas[k] << " " << r[k].dump();
    const std::string text = r[k]["value"];
    EXPECT_EQ(text, std::string("Err: ") + cases[k].text);
  }
  // Exactly the lower bound has no time value: volatility 0, the one 0 it gives.
  const auto zero = resultsOf({"=X_BrantelImpliedVol(0,100,0.05,0,1,1,150)"});
  ASSERT_EQ(zero[0]["type"], "number") << zero[0].dump();
  EXPECT_EQ(zero[0]["value"], 0.0);
}

}  // namespace
