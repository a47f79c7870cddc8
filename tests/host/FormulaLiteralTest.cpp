// Every kind of literal a formula may hold, as the record a P argument receives.

#include "XlhostRun.h"

#include <gtest/gtest.h>

namespace {

using hosttest::runSample;

// The formula also labels a failed case, and the expected text is compared exactly, so a change in
// how the sample formats numbers shows up here.
struct LiteralCase {
  const char* formula;
  const char* received;  // the sample's description of its record
};

// Results are matched to these rows by position. In an array a comma starts the next column and a
// semicolon the next row, so {1,,"x";,TRUE,#N/A} is two rows of three, with nil where nothing
// stands between separators. Inside quotes both are plain text. 1e-400 is below the smallest
// double and becomes 0.
const LiteralCase literalCases[] = {
    {"=T_Describe(1.5)", "num:1.5"},
    {"=T_Describe(-2E3)", "num:-2000"},
    {"=T_Describe(.25)", "num:0.25"},
    {"=T_Describe(+7.)", "num:7"},
    {"=T_Describe(0.1)", "num:0.10000000000000001"},
    {"=T_Describe(1e-400)", "num:0"},
    {R"(=T_Describe("a ""quoted"" text"))", "str:a \"quoted\" text"},
    {R"(=T_Describe(""))", "str:"},
    {R"(=T_Describe("1,2;{3}"))", "str:1,2;{3}"},
    {"=T_Describe(TRUE)", "bool:1"},
    {"=T_Describe(false)", "bool:0"},
    {"=T_Describe(#NULL!)", "err:0"},
    {"=T_Describe(#DIV/0!)", "err:7"},
    {"=T_Describe(#VALUE!)", "err:15"},
    {"=T_Describe(#REF!)", "err:23"},
    {"=T_Describe(#NAME?)", "err:29"},
    {"=T_Describe(#NUM!)", "err:36"},
    {"=T_Describe(#n/a)", "err:42"},
    {"=T_Describe()", "missing"},
    {"=T_Describe( )", "missing"},
    {"=T_Describe({1,2;3,4})", "multi 2x2[num:1,num:2,num:3,num:4]"},
    {"=T_Describe({100;0.05;-0.7})", "multi 3x1[num:100,num:0.050000000000000003,num:-0.69999999999999996]"},
    {R"(=T_Describe({1,,"x";,TRUE,#N/A}))", "multi 2x3[num:1,nil,str:x,nil,bool:1,err:42]"},
    {"=T_Describe({;})", "multi 2x1[nil,nil]"},
    {"=T_Describe({5})", "multi 1x1[num:5]"},
    {"  T_Describe ( { 1 , 2 } )  ", "multi 1x2[num:1,num:2]"},
};

// All formulas go through a single run, so one that stops the host fails the whole test, not just
// its own row.
TEST(FormulaLiterals, EachKindArrivesAsItsRecord) {
  std::vector<std::string> formulas;
  for (const auto& c : literalCases) formulas.push_back(c.formula);
  const auto run = runSample({}, formulas);
  ASSERT_EQ(run.status, 0) << run.err;
  const auto results = run.results();
  // The count must match before the loop, which indexes the results and the table with the same k.
  ASSERT_EQ(results.size(), formulas.size()) << run.out;
  for (std::size_t k = 0; k < formulas.size(); ++k) {
    EXPECT_EQ(results[k]["type"], "text") << literalCases[k].formula;
    EXPECT_EQ(results[k]["value"], literalCases[k].received) << literalCases[k].formula;
  }
}

// Three commas make four empty arguments, while the second formula gives one argument and leaves
// three out. Both must reach the function alike.
TEST(FormulaLiterals, OmittedArgumentsAreMissingWhetherEmptyOrLeftOut) {
  const auto run = runSample({}, {R"(=T.Args(,,,))", R"(=T.Args("x"))"});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto results = run.results();
  ASSERT_EQ(results.size(), 2u);
  // C gets an empty text, P a missing record, J and B zero
  EXPECT_EQ(results[0]["values"], nlohmann::json::parse(R"([["","missing",0,0]])"));
  EXPECT_EQ(results[1]["values"], nlohmann::json::parse(R"([["x","missing",0,0]])"));
}

TEST(FormulaLiterals, LongestTextIsAccepted) {
  const std::string text(255, 'y');
  const auto run = runSample({}, {"=T.Args(\"" + text + "\",\"" + text + "\")"});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto values = run.results().at(0)["values"][0];
  EXPECT_EQ(values[0], text) << "as C";
  // The prefix "str:" and 255 letters make 259 characters, so 251 letters remain after the cut.
  EXPECT_EQ(values[1], ("str:" + text).substr(0, 255)) << "as P, the sample's description cut to 255";
}

}  // namespace
