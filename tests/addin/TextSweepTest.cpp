// The texts of the functions added beside X_Brantel, over many calls that
// fail: each in the user's words, never the place in the sources that raised
// it; X_Brantel's own texts keep theirs.
#include <gtest/gtest.h>

#include <cstddef>
#include <regex>
#include <string>
#include <vector>

#include "XlhostRun.h"

namespace {

using hosttest::runSample;
using nlohmann::json;

const std::vector<std::string> modelCells = {"100", "0.05", "0", "1", "2", "0.04", "0.3", "-0.7", "0.04"};

std::string joined(const std::vector<std::string>& cells, const char* separator) {
  std::string text;
  for (std::size_t k = 0; k < cells.size(); ++k) {
    text += (k == 0 ? "" : separator) + cells[k];
  }
  return text;
}

// Values that break a number argument or cell in one way each.
const std::vector<std::string> breakers = {"\"abc\"", "", "#N/A", "TRUE", "-5", "0", "\"1e999\"", "{1;2}", "1e300"};

// X_BrantelPrice's arguments after the product, each broken in turn: the
// model's cells, the accuracy, callPut, strike, barriers, rebate and method.
std::vector<std::string> failingPrices() {
  std::vector<std::string> formulas;
  for (const char* product : {"Vanilla", "American", "Barrier", "KnockIn", "DNT", "Touch"}) {
    const std::vector<std::string> base = {"\"" + std::string(product) + "\"", "{" + joined(modelCells, ";") + "}",
                                           "{8;24;16}", "1", "100", "80", "120", "0", "\"pde\""};
    for (std::size_t row = 0; row < modelCells.size(); ++row) {
      for (const char* b : {"\"abc\"", "", "#N/A", "-5", "TRUE", "\"NaN\""}) {
        std::vector<std::string> cells = modelCells;
        cells[row] = b;
        std::vector<std::string> arguments = base;
        arguments[1] = "{" + joined(cells, ";") + "}";
        formulas.push_back("=X_BrantelPrice(" + joined(arguments, ",") + ")");
      }
    }
    for (std::size_t argument = 2; argument < base.size(); ++argument) {
      for (const std::string& b : breakers) {
        // An omitted accuracy is the default, which prices: no fixed grid, hence slow.
        if (argument == 2 && b.empty()) {
          continue;
        }
        std::vector<std::string> arguments = base;
        arguments[argument] = b;
        formulas.push_back("=X_BrantelPrice(" + joined(arguments, ",") + ")");
      }
    }
  }
  // The product, the accuracy's own shapes, and what the scheme refuses.
  const std::string model = "{" + joined(modelCells, ";") + "}";
  for (const char* product : {"\"vanilla\"", "1", "#N/A", "TRUE", "", "{\"a\";\"b\"}"}) {
    formulas.push_back(std::string("=X_BrantelPrice(") + product + "," + model + ",,1,100)");
  }
  for (const char* accuracy :
       {"\"abc\"", "-1", "{20,60,40}", "{20;60.5;40}", "{400;600;1000}", "{1;2;3}", "{120;300;600}", "1e-20"}) {
    formulas.push_back("=X_BrantelPrice(\"Vanilla\"," + model + "," + std::string(accuracy) + ",1,100,0,0,0)");
  }
  formulas.push_back("=X_BrantelPrice(\"Vanilla\",{1e-300;0.05;0;1;2;0.04;0.3;-0.7;0.04},,1,100,0,0,0,\"pde\")");
  formulas.push_back("=X_BrantelPrice(\"Vanilla\",{100;0.05;0;1;1e100;0.04;0.3;-0.7;0.04},,1,100,0,0,0,\"pde\")");
  formulas.push_back("=X_BrantelPrice(\"Vanilla\",{100;0.05;0;1;2;0.04;1e100;-0.7;0.04},,1,100,0,0,0,\"pde\")");
  formulas.push_back("=X_BrantelPrice(\"Vanilla\",{100;0.05;0;1;2;0.04;1e6;-0.7;0.04},,1,100,0,0,0,\"pde\")");
  formulas.push_back("=X_BrantelPrice(\"Vanilla\",{100;1e10;0;1;2;0.04;0.3;-0.7;0.04},,1,100,0,0,0,\"pde\")");
  formulas.push_back("=X_BrantelPrice(\"Vanilla\",{100;0.05;0;1;2;0;0;-0.7;0},,1,100,0,0,0,\"pde\")");
  formulas.push_back("=X_BrantelPrice(\"KnockIn\"," + model + ",{100;300;600},1,100,80,120,5,\"pde\")");
  return formulas;
}

std::vector<std::string> failingVolatilities() {
  const std::vector<std::string> base = {"10", "100", "0.05", "0", "1", "1", "100"};
  std::vector<std::string> formulas;
  for (std::size_t argument = 0; argument < base.size(); ++argument) {
    for (const std::string& b : breakers) {
      std::vector<std::string> arguments = base;
      arguments[argument] = b;
      formulas.push_back("=X_BrantelImpliedVol(" + joined(arguments, ",") + ")");
    }
  }
  for (const char* arguments : {"3,100,0.05,0,1,1,90", "-0.01,100,0.05,0,1,0,80", "90,100,0.05,0,1,0,90",
                                "5,100,2000,0,1,1,100", "14.38935179,100,0.05,0,1,1,90"}) {
    formulas.push_back(std::string("=X_BrantelImpliedVol(") + arguments + ")");
  }
  return formulas;
}

std::vector<std::string> failingCalibrations() {
  std::vector<std::string> formulas;
  for (const char* arguments :
       {"100,{1,80,0.3;1,90,-0.27;1,100,0.25;1,110,0.24;1,120,0.24}",
        "100,{1,80,0.3;1,90,\"abc\";1,100,0.25;1,110,0.24;1,120,0.24}",
        "100,{1,80,0.3;1,90,;1,100,0.25;1,110,0.24;1,120,0.24}", "100,{1,80;1,90}", "100,5", "100,",
        "100,{1,80,0.3;1,90,0.27;1,100,0.25;1,110,0.24}",
        "100,{1,80,0.3;1,90,0.27;1,100,0.25;1,110,0.24;1,120,0.24},{1;0.1;0.5}",
        "100,{1,80,0.3;1,90,0.27;1,100,0.25;1,110,0.24;1,120,0.24},{1;0.1;0.5;-1.5;0.1}",
        "-100,{1,80,0.3;1,90,0.27;1,100,0.25;1,110,0.24;1,120,0.24}", "\"abc\",{1,80,0.3;1,90,0.27}"}) {
    formulas.push_back(std::string("=X_BrantelCalibrate(") + arguments + ")");
  }
  return formulas;
}

// A source file's name, a line in one, or the kit's place before a message.
const std::regex place(R"([A-Za-z]+\.(cpp|h)\b|: Line [0-9]|\([0-9]+\) \[| @ )");

// Each text the results hold, checked; how many there were.
std::size_t checkTexts(const std::vector<std::string>& formulas, const std::vector<std::string>& options = {}) {
  const hosttest::Run run = runSample(options, formulas);
  EXPECT_EQ(run.status, 0) << run.err;
  const std::vector<json> results = run.results();
  EXPECT_EQ(results.size(), formulas.size()) << run.out;
  std::size_t texts = 0;
  for (std::size_t k = 0; k < results.size() && k < formulas.size(); ++k) {
    if (results[k].value("type", "") != "text") {
      continue;
    }
    ++texts;
    const std::string text = results[k]["value"];
    EXPECT_FALSE(std::regex_search(text, place)) << formulas[k] << "\n" << text;
    EXPECT_EQ(text.rfind("Err: ", 0), 0u) << formulas[k] << "\n" << text;
    EXPECT_NE(text.back(), '\n') << formulas[k] << "\n" << text;
  }
  return texts;
}

TEST(TextSweep, XBrantelPriceSaysWhatIsWrongWithoutThePlaceInTheSources) {
  const std::vector<std::string> formulas = failingPrices();
  // Most of the broken arguments fail; those that price (a negative rebate, a
  // barrier of 0 for none) are no part of the check.
  EXPECT_GT(checkTexts(formulas), formulas.size() * 3 / 4);
  // A pricing the user stops.
  EXPECT_EQ(checkTexts({"=X_BrantelPrice(\"Vanilla\",{100;0.05;0;1;2;0.04;0.3;-0.7;0.04},,1,100,0,0,0,\"pde\")"},
                       {"--abort-after", "0"}),
            1u);
}

TEST(TextSweep, XBrantelImpliedVolSaysWhatIsWrongWithoutThePlaceInTheSources) {
  const std::vector<std::string> formulas = failingVolatilities();
  EXPECT_GT(checkTexts(formulas), formulas.size() * 3 / 4);
}

TEST(TextSweep, XBrantelCalibrateSaysWhatIsWrongWithoutThePlaceInTheSources) {
  const std::vector<std::string> formulas = failingCalibrations();
  EXPECT_EQ(checkTexts(formulas), formulas.size());
}

// X_BrantelRisk reads X_BrantelPrice's arguments the same way; and what it
// refuses of its own, and X_BrantelQuoteVega's failures.
TEST(TextSweep, XBrantelRiskAndQuoteVegaSayWhatIsWrongWithoutThePlaceInTheSources) {
  std::vector<std::string> formulas;
  for (std::string formula : failingPrices()) {
    formulas.push_back("=X_BrantelRisk(" + formula.substr(std::string("=X_BrantelPrice(").size()));
  }
  EXPECT_GT(checkTexts(formulas), formulas.size() * 3 / 4);
  const std::string model = "{" + joined(modelCells, ";") + "}";
  const std::vector<std::string> refused = {
      "=X_BrantelRisk(\"Vanilla\"," + model + ",,1,100,0,0,0,,,,,{0.5,2,0.04,0.3,-0.7})",
      "=X_BrantelRisk(\"American\"," + model + ",,0,100,0,0,0,,{0.5,0.04;1,0.05})",
      "=X_BrantelRisk(\"American\",{100;0.05;0;1;2;0.04;0;-0.7;0.04},,0,100,0,0,0)",
      "=X_BrantelQuoteVega(100,{1,80,0.3;1,90,-0.27;1,100,0.25;1,110,0.24;1,120,0.24},,\"Vanilla\",1,100,1)",
      "=X_BrantelQuoteVega(100,{1,80,0.3;1,90,0.27;1,100,0.25;1,110,0.24;1,120,0.24},,\"Swap\",1,100,1)",
      "=X_BrantelQuoteVega(100,{1,80,0.3;1,90,0.27;1,100,0.25;1,110,0.24;1,120,0.24},,\"Vanilla\",1,100,)",
      "=X_BrantelQuoteVega(100,{1,80,0.3;1,90,0.27;1,100,0.25;1,110,0.24;1,120,0.24},,\"Vanilla\",1,-5,1)"};
  EXPECT_EQ(checkTexts(refused), refused.size());
}

// X_Brantel keeps its form: the message, the source file and line, a line end.
TEST(TextSweep, XBrantelKeepsThePlaceInItsTexts) {
  const std::vector<std::string> formulas = {
      "=X_Brantel(\"vanilla\",{100;0.05;0;1;2;0.04;0.3;-0.7;0.04},{20;60;50;0},1,100,0,0,0)",
      "=X_Brantel(\"Vanilla\",{100;0.05;0;1;2;0.04;0.3;-1.5;0.04},{20;60;50;0},1,100,0,0,0)",
      "=X_Brantel(\"DNT\",{100;0.05;0;1;2;0.04;0.3;-0.7;0.04},{20;60;50;0},1,100,110,125,0)",
      "=X_Brantel(\"Barrier\",{100;0.05;0;1;2;0.04;0.3;-0.7;0.04},{20;60;50;0},1,100,0,120,0)"};
  const hosttest::Run run = runSample({}, formulas);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<json> results = run.results();
  ASSERT_EQ(results.size(), formulas.size()) << run.out;
  static const std::regex placed(R"(Err: .+ @ [A-Za-z]+\.cpp : Line [0-9]+\n)");
  for (std::size_t k = 0; k < results.size(); ++k) {
    ASSERT_EQ(results[k]["type"], "text") << results[k].dump();
    EXPECT_TRUE(std::regex_match(results[k]["value"].get<std::string>(), placed)) << results[k].dump();
  }
}

}  // namespace
