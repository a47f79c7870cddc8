// The built add-in driven by xlhost exactly as a worksheet drives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <regex>
#include <string>
#include <vector>

#include "XlhostRun.h"
#include "platform/CaseFolding.h"

namespace {

using hosttest::runSample;
using nlohmann::json;

// Semicolons separate rows in an array constant, so this is one column of nine numbers, the count
// the model range needs.
const std::string model = "{100;0.05;0;1;2;0.04;0.3;-0.7;0.04}";
const std::string settings = "{20;60;20;0}";

// Pastes its parts into the formula as they are. The product gets quotes around it but no
// escaping, so it must not contain a quote; the ranges may be array constants, single values or
// nothing.
std::string call(const std::string& product, const std::string& modelRange, const std::string& settingsRange,
                 const std::string& rest = "1,100,80,120,0") {
  return "=X_Brantel(\"" + product + "\"," + modelRange + "," + settingsRange + "," + rest + ")";
}

// The one result of evaluating a formula with --json.
json resultOf(const std::string& formula) {
  const hosttest::Run run = runSample({}, {formula});
  EXPECT_EQ(run.status, 0) << run.err;
  const auto results = run.results();
  EXPECT_EQ(results.size(), 1u) << run.out;
  // With no result a null json comes back, so the vector is not read past its end after the failed
  // check.
  return results.empty() ? json() : results[0];
}

// The type check does not stop the test; a result without a value entry then yields the fallback
// text, which later comparisons reject.
std::string textOf(const std::string& formula) {
  const json result = resultOf(formula);
  EXPECT_EQ(result["type"], "text") << result.dump();
  return result.value("value", "");
}

bool endsWith(const std::string& text, const std::string& tail) {
  // The length is tested first because the subtraction is unsigned and would wrap for a text
  // shorter than the tail.
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The xlfRegister log line of one procedure; null when there is none or more than one.
json registrationOf(const hosttest::Run& run, const std::string& procedure) {
  json found;
  int count = 0;
  for (const json& registration : run.logOf("xlfRegister")) {
    // Operand 1 is the procedure name. The size is tested before the access because indexing a
    // const json array past its end is undefined.
    if (registration["operands"].size() > 1 && registration["operands"][1] == procedure) {
      found = registration;
      ++count;
    }
  }
  return count == 1 ? found : json();
}

// Differs from call in its third argument, which takes the accuracy where X_Brantel takes its
// settings range.
std::string priceCall(const std::string& product, const std::string& modelRange, const std::string& accuracy,
                      const std::string& rest = "1,100,0,0,0") {
  return "=X_BrantelPrice(\"" + product + "\"," + modelRange + "," + accuracy + "," + rest + ")";
}

// Whether this build's xlhost has a command-line option; the host's threads
// and its stop request came with a later host than the add-in's first.
bool hostOffers(const std::string& option) {
  const hosttest::Run help = hosttest::runHost({"--help"});
  // The trailing space keeps an option from matching a longer one that begins with the same
  // letters. An option that ends its help line without a space would count as absent.
  return help.out.find(option + " ") != std::string::npos;
}

// The analytic Heston price of the at-the-money call of `model`, and its
// greeks as central differences of the analytic price (integration of the
// characteristic function): delta, gamma, vega per unit of the initial
// volatility, theta per year of calendar time.
constexpr double analyticCall = 10.3942186;
constexpr double analyticDelta = 0.691867;
constexpr double analyticGamma = 0.0174092;
constexpr double analyticVega = 15.6852;
constexpr double analyticTheta = -6.44862;

}  // namespace


TEST(AddinOpening, RegistersXBrantelWithItsEighteenOperands) {
  const hosttest::Run run = runSample({"--log"}, {});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.logOf("xlfRegister").size(), 6u);
  const json registration = registrationOf(run, "X_Brantel");
  ASSERT_FALSE(registration.is_null()) << run.out;
  const json expected = {hosttest::sampleAddinPath(),
                         "X_Brantel",
                         "PCPPJBBBB",
                         "X_Brantel",
                         "const char*, DataRange, DataRange, int32_t, double, double, double, double",
                         nullptr,
                         "Pontix Test Addin",
                         nullptr,
                         nullptr,
                         "",
                         "String",
                         "Cell range of numbers",
                         "Cell range of numbers",
                         "Signed Integer",
                         "Number",
                         "Number",
                         "Number",
                         "Number. "};
  EXPECT_EQ(registration["operands"], expected);

  // "ExcelHost: Attaching" on the status bar around the registration, then restored.
  const auto messages = run.logOf("xlcMessage");
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0]["operands"], json::array({true, "ExcelHost: Attaching"}));
  EXPECT_EQ(messages[1]["operands"], json::array({false, ""}));
  const long shown = run.find([](const json& l) { return l.value("log", "") == "xlcMessage"; });
  const long registered = run.find([](const json& l) { return l.value("log", "") == "xlfRegister"; });
  EXPECT_LT(shown, registered);
}

TEST(AddinOpening, RegistersXBrantelPriceThreadSafeWithNamesAndHelp) {
  const hosttest::Run run = runSample({"--log"}, {});
  ASSERT_EQ(run.status, 0) << run.err;
  const json registration = registrationOf(run, "X_BrantelPrice");
  ASSERT_FALSE(registration.is_null()) << run.out;
  const json& operands = registration["operands"];
  ASSERT_EQ(operands.size(), 23u);
  EXPECT_EQ(operands[0], hosttest::sampleAddinPath());
  EXPECT_EQ(operands[2], "PPPPPPPPPPPPPP$");
  EXPECT_EQ(operands[3], "X_BrantelPrice");
  EXPECT_EQ(operands[4],
            "product,model,accuracy,callPut,strike,lowerBarrier,upperBarrier,rebate,method,curves,dividends,dates,"
            "pieces");
  EXPECT_EQ(operands[6], "Pontix Test Addin");
  for (std::size_t k : {5u, 7u, 8u}) {
    EXPECT_TRUE(operands[k].is_null()) << k;
  }
  // A help text for the function and for each argument, the last ending in ". ".
  for (std::size_t k = 9; k < 23; ++k) {
    ASSERT_TRUE(operands[k].is_string()) << k;
    EXPECT_GT(operands[k].get<std::string>().size(), 2u) << k;
  }
  // The method's help names its three choices.
  const std::string methodHelp = operands[18].get<std::string>();
  for (const char* choice : {"\"auto\"", "\"pde\"", "\"analytic\""}) {
    EXPECT_NE(methodHelp.find(choice), std::string::npos) << methodHelp;
  }
  EXPECT_TRUE(endsWith(operands[22].get<std::string>(), ". "));
  EXPECT_EQ(registration["status"], 0) << registration.dump();
}

TEST(AddinOpening, InfoAndRemoval) {
  const hosttest::Run info = runSample({"--info"}, {});
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("Pontix Test Addin"), std::string::npos) << info.out;

  // Closing without removal asks nothing of the host; after removal it flashes "Detaching".
  const hosttest::Run kept = runSample({"--log"}, {});
  const hosttest::Run removed = runSample({"--log", "--remove"}, {});
  ASSERT_EQ(removed.status, 0) << removed.err;
  // These two come from opening. The run with removal must therefore log them first and add its
  // own two at positions 2 and 3.
  EXPECT_EQ(kept.logOf("xlcMessage").size(), 2u);
  const auto messages = removed.logOf("xlcMessage");
  ASSERT_EQ(messages.size(), 4u);
  EXPECT_EQ(messages[2]["operands"], json::array({true, "ExcelHost: Detaching"}));
  EXPECT_EQ(messages[3]["operands"], json::array({false, ""}));
}

TEST(AddinPricing, ReturnsTheWholeTable) {
  const hosttest::Run run = runSample({"--log"}, {call("Vanilla", model, settings)});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto results = run.results();
  ASSERT_EQ(results.size(), 1u);
  const json& table = results[0];
  ASSERT_EQ(table["type"], "array");
  // The table has two rows and two columns more than the first two settings ask for: 20 + 2 = 22
  // and 60 + 2 = 62.
  ASSERT_EQ(table["rows"], 22);
  ASSERT_EQ(table["columns"], 62);
  const json& values = table["values"];
  // The corner cell holds the price. The tolerance is wide because this grid is coarse; the
  // analytic value is 10.3942.
  EXPECT_NEAR(values[0][0].get<double>(), 10.39, 0.05);
  EXPECT_EQ(values[1][0], 0.0);
  for (std::size_t i = 0; i < 22; ++i) {
    for (std::size_t j = 0; j < 62; ++j) {
      // Stops at the first cell that is not a number, rather than reporting up to 22 * 62 = 1364
      // of them.
      ASSERT_TRUE(values[i][j].is_number()) << i << ", " << j;
    }
  }
  // The host hands the array back to the add-in once it has read it.
  const long result = run.find([](const json& l) { return l.contains("type"); });
  const long freed = run.find([](const json& l) { return l.value("call", "") == "xlAutoFree"; });
  // Checked apart from the order, so that a missing xlAutoFree line is reported with the whole
  // log.
  EXPECT_GE(freed, 0) << run.out;
  EXPECT_GT(freed, result);
}

TEST(AddinPricing, RangeShapesAndCellContents) {
  struct Case {
    const char* what;
    std::string formula;
    std::string expected;  // a part of the cell's text
    bool newline = true;   // the lexical-cast refusal alone carries no place and no newline
  };
  // Each expected text is only a part of the cell's. The interpolation case ends before the line
  // number, so edits to that source do not break it. The last case asks for 1 + 2 = 3 rows and
  // 70000 + 2 = 70002 columns, and only the columns exceed the limit of 65535.
  const Case cases[] = {
      {"one-cell model range", call("Vanilla", "5", settings), "model range needs 9 numbers in its first column, got 1"},
      {"omitted settings", call("Vanilla", model, ""), "settings range needs 4 numbers in its first column, got 0"},
      {"blank cell in a range", call("Vanilla", "{100;0.05;;1;2;0.04;0.3;-0.7;0.04}", settings),
       "Unsupported conversion from xltypeNil\n"},
      {"#N/A in a range", call("Vanilla", model, "{20;#N/A;20;0}"), "Unsupported conversion from xltypeErr\n"},
      {"a text that is no number", call("Vanilla", "{100;0.05;\"abc\";1;2;0.04;0.3;-0.7;0.04}", settings),
       "bad lexical cast: source type value could not be interpreted as target", false},
      {"unknown product", call("Digital", model, settings), "Err: unknown product \"Digital\""},
      {"spot outside the barriers", call("Barrier", model, settings, "1,100,110,130,0"),
       "Err: interpolation failed @ Interpolation.cpp : Line "},
      {"a table wider than a worksheet array", call("Vanilla", model, "{1;70000;0;0}"),
       "the result table of 3 x 70002 cells is larger than a worksheet array (at most 65535 rows and columns)"},
  };
  for (const Case& c : cases) {
    const std::string text = textOf(c.formula);
    EXPECT_NE(text.find(c.expected), std::string::npos) << c.what << ": " << text;
    // Compares both ways: a text that should end in a newline must have one, and the lexical-cast
    // text must not.
    EXPECT_EQ(endsWith(text, "\n"), c.newline) << c.what << ": " << text;
  }
  // The kit's refusal names its raise site before the message.
  EXPECT_TRUE(endsWith(textOf(call("Vanilla", model, "{20;#N/A;20;0}")),
                       "[pontix::v0_1_0::xlOper4::castValue]: Unsupported conversion from xltypeErr\n"));
}

TEST(AddinPricing, NumericTextCountsAsItsNumber) {
  const json withText = resultOf(call("Vanilla", "{100;0.05;0;1;2;0.04;0.3;-0.7;\"0.04\"}", settings));
  const json withNumber = resultOf(call("Vanilla", model, settings));
  ASSERT_EQ(withText["type"], "array");
  // Exact equality is right here, since the text must be read as the very double that the number
  // gives.
  EXPECT_EQ(withText["values"], withNumber["values"]);
}

// Only the first column's leading cells are read: a wider or longer selection
// may hold blanks, errors or texts in the cells beyond them.
TEST(AddinPricing, CellsBeyondTheReadColumnAreIgnored) {
  const json plain = resultOf(call("Vanilla", model, settings));
  ASSERT_EQ(plain["type"], "array");
  // Commas separate columns, so this range is two wide and ten long. Its first column still begins
  // with the nine model numbers; the error and the texts stand in the second column or the tenth
  // row.
  const std::string wideModel = "{100,;0.05,#N/A;0,\"abc\";1,;2,;0.04,;0.3,;-0.7,;0.04,;,\"notes\"}";
  // The fifth row puts a text into the first column itself, just after the four cells that are
  // read.
  const std::string wideSettings = "{20,;60,#DIV/0!;20,;0,;\"more\",}";
  const json wide = resultOf(call("Vanilla", wideModel, wideSettings));
  ASSERT_EQ(wide["type"], "array") << wide.dump();
  EXPECT_EQ(wide["values"], plain["values"]);
  // X_BrantelPrice gets the same wide model, to show that it reads the range by the same rule.
  const json price = resultOf("=X_BrantelPrice(\"Vanilla\"," + wideModel + ",{8;24;16},1,100,0,0,0)");
  const json plainPrice = resultOf("=X_BrantelPrice(\"Vanilla\"," + model + ",{8;24;16},1,100,0,0,0)");
  ASSERT_EQ(price["type"], "array") << price.dump();
  EXPECT_EQ(price["values"], plainPrice["values"]);
}

TEST(AddinPricing, LongFailureTextsShowTheirFirst255Characters) {
  // The message begins with 22 characters before the name, so 22 + 250 = 272 already exceeds the
  // limit. The cell then shows 255 - 22 = 233 of the x's and neither the closing quote nor what
  // follows.
  const std::string name(250, 'x');
  const std::string text = textOf(call(name, model, settings));
  EXPECT_EQ(text.size(), 255u);
  EXPECT_EQ(text, ("Err: unknown product \"" + name).substr(0, 255));
}

TEST(AddinPriceWithGreeks, DefaultAccuracyGivesTheAnalyticPriceInAColumnOfSix) {
  const hosttest::Run run = runSample({"--log"}, {priceCall("Vanilla", model, "")});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto results = run.results();
  ASSERT_EQ(results.size(), 1u) << run.out;
  const json& column = results[0];
  ASSERT_EQ(column["type"], "array") << column.dump();
  ASSERT_EQ(column["rows"], 6);
  ASSERT_EQ(column["columns"], 1);
  std::vector<double> v;
  for (const json& row : column["values"]) {
    // The values come as rows of one cell each and are flattened here in row order: price, delta,
    // gamma, vega, theta, error estimate.
    ASSERT_EQ(row.size(), 1u);
    ASSERT_TRUE(row[0].is_number()) << column.dump();
    v.push_back(row[0].get<double>());
  }
  EXPECT_NEAR(v[0], analyticCall, 1e-3);
  // Each greek in its row, in its unit and with its sign; the tolerances are
  // for that, not for the greeks' last digits.
  EXPECT_NEAR(v[1], analyticDelta, 0.05 * analyticDelta) << "delta";
  EXPECT_NEAR(v[2], analyticGamma, 0.1 * analyticGamma) << "gamma";
  EXPECT_NEAR(v[3], analyticVega, 0.1 * analyticVega) << "vega";
  // The value is negative and is negated to give a positive tolerance, 0.1 * 6.44862 = 0.644862. A
  // theta with the wrong sign would miss by about 12.9.
  EXPECT_NEAR(v[4], analyticTheta, 0.1 * -analyticTheta) << "theta";
  EXPECT_GE(v[5], 0) << "error estimate";
  EXPECT_LT(v[5], 1e-2) << "error estimate";
  // Handed back with xlAutoFree once read.
  const long result = run.find([](const json& l) { return l.contains("type"); });
  const long freed = run.find([](const json& l) { return l.value("call", "") == "xlAutoFree"; });
  EXPECT_GT(freed, result);
}

TEST(AddinPriceWithGreeks, AFixedGridAndANumericTextAccuracy) {
  // Three numbers are taken as a fixed grid, a single one as a tolerance. All three formulas go
  // through one run, and the results are read in formula order.
  const hosttest::Run run = runSample(
      {}, {priceCall("Vanilla", model, "{20;60;40}"), priceCall("Vanilla", model, "0.001"),
           priceCall("Vanilla", model, "\"0.001\"")});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto results = run.results();
  ASSERT_EQ(results.size(), 3u) << run.out;
  for (const json& result : results) {
    ASSERT_EQ(result["type"], "array") << result.dump();
    ASSERT_EQ(result["rows"], 6);
    ASSERT_EQ(result["columns"], 1);
  }
  // A fixed grid is held to 0.05 only, as nothing refines it; the run with a tolerance has to come
  // within 0.001.
  EXPECT_NEAR(results[0]["values"][0][0].get<double>(), analyticCall, 0.05);
  EXPECT_NEAR(results[1]["values"][0][0].get<double>(), analyticCall, 1e-3);
  // Number and text must lead to the same tolerance, so the columns agree exactly.
  EXPECT_EQ(results[2]["values"], results[1]["values"]);
}

// The curves, dividends and dates ranges reach the pricing through the host's
// records: a curve range with a blank third column is the model's dividend,
// its rates those of the flat model at maturity; a cell of the wrong kind is
// named with its row and column; the results are handed back and freed.
TEST(AddinPriceWithGreeks, SchedulesArrivesAsRangesWithBlankCells) {
  const std::string flatAtMaturity = "{100;0.04;0;1;2;0.04;0.3;-0.7;0.04}";
  const hosttest::Run run = runSample(
      {"--log"}, {priceCall("Vanilla", model, "", "1,100,0,0,0,,{0.5,0.02,;1,0.04,}"),
                  priceCall("Vanilla", flatAtMaturity, "", "1,100,0,0,0"),
                  priceCall("Barrier", model, "", "1,100,0,120,0,,,,52"),
                  priceCall("Bermudan", model, "", "0,100,0,0,0,,,,{0.25;0.5;0.75}"),
                  priceCall("American", model, "", "0,100,0,0,0,,,{0.5,5}"),
                  priceCall("Vanilla", model, "", "1,100,0,0,0,,{0.5,TRUE}")});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto results = run.results();
  ASSERT_EQ(results.size(), 6u) << run.out;
  for (std::size_t i = 0; i < 5; ++i) {
    ASSERT_EQ(results[i]["type"], "array") << i << " " << results[i].dump();
    ASSERT_EQ(results[i]["rows"], 6);
  }
  const double curved = results[0]["values"][0][0].get<double>();
  EXPECT_NEAR(curved, results[1]["values"][0][0].get<double>(), 1e-12);
  // Watched weekly, the knock-out lies between the continuous one and the vanilla.
  const double weekly = results[2]["values"][0][0].get<double>();
  EXPECT_GT(weekly, 2.01);
  EXPECT_LT(weekly, analyticCall);
  // A Bermudan put lies above the European put of the same model (parity).
  const double europeanPut = analyticCall - 100 + 100 * std::exp(-0.05);
  EXPECT_GT(results[3]["values"][0][0].get<double>(), europeanPut);
  EXPECT_GT(results[4]["values"][0][0].get<double>(), results[3]["values"][0][0].get<double>());
  ASSERT_EQ(results[5]["type"], "text") << results[5].dump();
  EXPECT_EQ(results[5]["value"].get<std::string>().rfind("Err: curves (row 1, column 2) is the logical value TRUE", 0), 0u)
      << results[5].dump();
  EXPECT_GE(run.find([](const json& l) { return l.value("call", "") == "xlAutoFree"; }), 0);
}

// The product, model and contract are checked as X_Brantel checks them: the
// same numbers fail with the same text, but where X_BrantelPrice takes more (its
// products, 0 for no barrier) and says so.
TEST(AddinPriceWithGreeks, BadInputsFailWithXBrantelsTexts) {
  struct Case {
    const char* what;
    std::string product;
    std::string modelRange;
    std::string rest;
    const char* ownText = nullptr;  // X_BrantelPrice's, where its message differs
  };
  const Case cases[] = {
      {"one-cell model range", "Vanilla", "5", "1,100,0,0,0"},
      {"omitted model", "Vanilla", "", "1,100,0,0,0"},
      {"unknown product", "Digital", model, "1,100,0,0,0",
       "Err: unknown product \"Digital\": use \"Vanilla\", \"American\", \"Bermudan\", \"Barrier\", \"KnockIn\", \"DNT\" or "
       "\"Touch\""},
      {"long product name", std::string(250, 'x'), model, "1,100,0,0,0"},
      {"negative strike", "Vanilla", model, "1,-5,0,0,0"},
      {"barriers the wrong way round", "Barrier", model, "1,100,120,80,0"},
      {"a negative volatility of the variance", "Vanilla", "{100;0.05;0;1;2;0.04;-0.3;-0.7;0.04}", "1,100,0,0,0"},
      {"a negative lower barrier", "DNT", model, "1,100,-80,120,0",
       "Err: lower barrier must be a positive number, or 0 or blank for none, got -80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const hosttest::Run run = runSample(
        {}, {priceCall(c.product, c.modelRange, "", c.rest), call(c.product, c.modelRange, settings, c.rest)});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto results = run.results();
    ASSERT_EQ(results.size(), 2u) << run.out;
    ASSERT_EQ(results[1]["type"], "text") << results[1].dump();
    EXPECT_EQ(results[0]["type"], "text") << results[0].dump();
    // X_Brantel's text names the place in the sources, X_BrantelPrice's is the message alone; a text cut
    // at the host's 255 characters ends before the place.
    static const std::regex placed("(Err: .*) @ [A-Za-z]+\\.cpp : Line [0-9]+\n");
    std::smatch parts;
    const std::string table = results[1]["value"];
    const std::string message = std::regex_match(table, parts, placed) ? parts[1].str() : table;
    EXPECT_TRUE(message != table || table.size() == 255) << table;
    if (c.ownText == nullptr) {
      EXPECT_EQ(results[0]["value"], message);
    } else {
      EXPECT_EQ(results[0]["value"], c.ownText);
      EXPECT_NE(results[0]["value"], message);
    }
  }
}

// A cell that is not a number, as the host passes it from a formula: X_BrantelPrice
// names the argument and row, X_Brantel keeps the kit's texts. A number text is its number.
TEST(AddinPriceWithGreeks, CellsThatAreNotNumbersAreNamed) {
  struct Case {
    std::string modelRange;
    std::string rest;
    const char* priceText;  // X_BrantelPrice's whole text, after "Err: "
    const char* tableText;  // X_Brantel's, from its start
  };
  const Case cases[] = {
      {"{100;0.05;;1;2;0.04;0.3;-0.7;0.04}", "1,100,0,0,0", "model: dividend yield (row 3) is blank",
       "conversions.cpp("},
      {"{100;0.05;0;1;2;#N/A;0.3;-0.7;0.04}", "1,100,0,0,0", "model: long-run variance (row 6) holds the error #N/A",
       "conversions.cpp("},
      {"{100;0.05;\"abc\";1;2;0.04;0.3;-0.7;0.04}", "1,100,0,0,0",
       "model: dividend yield (row 3) is a text that is not a number (\"abc\")",
       "bad lexical cast: source type value could not be interpreted as target"},
      {model, "1,\"abc\",0,0,0", "strike is a text that is not a number (\"abc\")", "#VALUE!"},
      {model, "TRUE,100,0,0,0", "callPut is the logical value TRUE, not a number", nullptr},
      {model, "1,{100;110},0,0,0", "strike is a range of 2 x 1 cells, not one number", "#VALUE!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.modelRange + " " + c.rest);
    const hosttest::Run run = runSample(
        {}, {priceCall("Vanilla", c.modelRange, "", c.rest), call("Vanilla", c.modelRange, settings, c.rest)});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto results = run.results();
    ASSERT_EQ(results.size(), 2u) << run.out;
    EXPECT_EQ(results[0]["type"], "text") << results[0].dump();
    EXPECT_EQ(results[0].value("value", ""), std::string("Err: ") + c.priceText) << results[0].dump();
    if (c.tableText != nullptr) {
      EXPECT_NE(results[1].dump().find(c.tableText), std::string::npos) << results[1].dump();
    }
  }
  // Spaces around a number text, in a range or in a scalar argument, are read as a spreadsheet reads them.
  const json spaced = resultOf(priceCall("Vanilla", "{\" 100 \";0.05;0;1;2;0.04;0.3;-0.7;0.04}", "{8;24;16}",
                                         "1,\" 100 \",0,0,0"));
  const json plain = resultOf(priceCall("Vanilla", model, "{8;24;16}"));
  EXPECT_EQ(spaced["type"], "array") << spaced.dump();
  EXPECT_EQ(spaced["values"], plain["values"]);
}

TEST(AddinPriceWithGreeks, TheHostsStopRequestEndsThePricingWithAText) {
  if (!hostOffers("--abort-after")) {
    GTEST_SKIP() << "this xlhost cannot ask the add-in to stop";
  }
  // From the first query on, the host says the user asked to stop.
  const hosttest::Run run =
      runSample({"--abort-after", "0"}, {priceCall("Vanilla", model, "1e-6", "1,100,0,0,0,\"pde\"")});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto results = run.results();
  ASSERT_EQ(results.size(), 1u) << run.out;
  ASSERT_EQ(results[0]["type"], "text") << results[0].dump();
  const std::string text = platform::lowerCase(results[0]["value"].get<std::string>());
  EXPECT_NE(text.find("interrupted"), std::string::npos) << text;
}

// Thread-safe: the host's threads give each cell the column one thread gives it.
TEST(AddinPriceWithGreeks, TheHostsThreadsGiveTheColumnsOfOneThread) {
  if (!hostOffers("--threads")) {
    GTEST_SKIP() << "this xlhost calculates on one thread";
  }
  std::vector<std::string> formulas;
  for (int k = 0; k < 4; ++k) {
    const std::string strike = std::to_string(90 + 5 * k);
    formulas.push_back(priceCall("Vanilla", model, "{20;60;40}", "1," + strike + ",0,0,0"));
    formulas.push_back(priceCall("Barrier", model, "{20;60;40}", "0," + strike + ",80,120,0.5"));
  }
  formulas.push_back(priceCall("DNT", model, "", "1,100,80,120,0"));
  // The formula's vanillas and implied volatilities among them.
  for (int k = 0; k < 4; ++k) {
    const std::string strike = std::to_string(90 + 5 * k);
    formulas.push_back(priceCall("Vanilla", model, "", "0," + strike + ",0,0,0"));
    formulas.push_back("=X_BrantelImpliedVol(20,100,0.05,0,1,1," + strike + ")");
  }
  formulas.push_back(priceCall("Nope", model, ""));
  const hosttest::Run one = runSample({}, formulas);
  const hosttest::Run four = runSample({"--threads", "4"}, formulas);
  ASSERT_EQ(one.status, 0) << one.err;
  ASSERT_EQ(four.status, 0) << four.err;
  // In the order of the formulas, whatever order they ended in.
  const auto inOrder = [](std::vector<json> results) {
    std::stable_sort(results.begin(), results.end(),
                     [](const json& a, const json& b) { return a.value("index", 0) < b.value("index", 0); });
    return results;
  };
  const auto expected = inOrder(one.results());
  const auto seen = inOrder(four.results());
  ASSERT_EQ(expected.size(), formulas.size()) << one.out;
  ASSERT_EQ(seen.size(), formulas.size()) << four.out;
  for (std::size_t k = 0; k < formulas.size(); ++k) {
    SCOPED_TRACE(formulas[k]);
    EXPECT_EQ(seen[k]["type"], expected[k]["type"]);
    EXPECT_EQ(seen[k].value("value", json()), expected[k].value("value", json()));
    EXPECT_EQ(seen[k].value("values", json()), expected[k].value("values", json()));
  }
  EXPECT_EQ(expected.front()["type"], "array");
  EXPECT_EQ(expected.back()["type"], "text");
}
