// The built add-in driven by xlhost exactly as a worksheet drives it.
#include <gtest/gtest.h>

#include <string>

#include "XlhostRun.h"

namespace {

using hosttest::runSample;
using nlohmann::json;

const std::string model = "{100;0.05;0;1;2;0.04;0.3;-0.7;0.04}";
const std::string settings = "{20;60;20;0}";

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
  return results.empty() ? json() : results[0];
}

std::string textOf(const std::string& formula) {
  const json result = resultOf(formula);
  EXPECT_EQ(result["type"], "text") << result.dump();
  return result.value("value", "");
}

bool endsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

TEST(AddinOpening, RegistersXBrantelWithItsEighteenOperands) {
  const hosttest::Run run = runSample({"--log"}, {});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto registrations = run.logOf("xlfRegister");
  ASSERT_EQ(registrations.size(), 1u);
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
  EXPECT_EQ(registrations[0]["operands"], expected);

  // "ExcelHost: Attaching" on the status bar around the registration, then restored.
  const auto messages = run.logOf("xlcMessage");
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0]["operands"], json::array({true, "ExcelHost: Attaching"}));
  EXPECT_EQ(messages[1]["operands"], json::array({false, ""}));
  const long shown = run.find([](const json& l) { return l.value("log", "") == "xlcMessage"; });
  const long registered = run.find([](const json& l) { return l.value("log", "") == "xlfRegister"; });
  EXPECT_LT(shown, registered);
}

TEST(AddinOpening, InfoAndRemoval) {
  const hosttest::Run info = runSample({"--info"}, {});
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("Pontix Test Addin"), std::string::npos) << info.out;

  // Closing without removal asks nothing of the host; after removal it flashes "Detaching".
  const hosttest::Run kept = runSample({"--log"}, {});
  const hosttest::Run removed = runSample({"--log", "--remove"}, {});
  ASSERT_EQ(removed.status, 0) << removed.err;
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
  ASSERT_EQ(table["rows"], 22);
  ASSERT_EQ(table["columns"], 62);
  const json& values = table["values"];
  EXPECT_NEAR(values[0][0].get<double>(), 10.39, 0.05);
  EXPECT_EQ(values[1][0], 0.0);
  for (std::size_t i = 0; i < 22; ++i) {
    for (std::size_t j = 0; j < 62; ++j) {
      ASSERT_TRUE(values[i][j].is_number()) << i << ", " << j;
    }
  }
  // The host hands the array back to the add-in once it has read it.
  const long result = run.find([](const json& l) { return l.contains("type"); });
  const long freed = run.find([](const json& l) { return l.value("call", "") == "xlAutoFree"; });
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
  EXPECT_EQ(withText["values"], withNumber["values"]);
}

TEST(AddinPricing, LongFailureTextsShowTheirFirst255Characters) {
  const std::string name(250, 'x');
  const std::string text = textOf(call(name, model, settings));
  EXPECT_EQ(text.size(), 255u);
  EXPECT_EQ(text, ("Err: unknown product \"" + name).substr(0, 255));
}
