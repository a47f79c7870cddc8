// Arguments converted by the letters of the registered type text, and the
// conversions a host refuses without calling the function.

#include "XlhostRun.h"

#include <gtest/gtest.h>

namespace {

using hosttest::runSample;
using nlohmann::json;

struct ConversionCase {
  const char* formula;
  const char* result;  // the JSON result xlhost prints
};

// T.Args is registered as PCPJB and returns its C, P (described), J and B arguments.
const ConversionCase convertedCases[] = {
    {R"(=T.Args("abc",{1;2},7,2.5))", R"([["abc","multi 2x1[num:1,num:2]",7,2.5]])"},
    {R"(=T.Args(0.1,1,2.9,TRUE))", R"([["0.1","num:1",2,1]])"},
    {R"(=T.Args(1E+20,"t",-2.9,FALSE))", R"([["1E+20","str:t",-2,0]])"},
    {R"(=T.Args(TRUE,#N/A,"12","1e5"))", R"([["TRUE","err:42",12,100000]])"},
    {R"(=T.Args(-0.5,,{5}," 3 "))", R"([["-0.5","missing",5,3]])"},
    {R"(=T.Args({"in"},{"a",TRUE},2147483647,-1e300))", R"([["in","multi 1x2[str:a,bool:1]",2147483647,-1e300]])"},
    {R"(=T_Small(-3.7,2))", R"([[-3,true]])"},
    {R"(=T_Small(32767,"false"))", R"([[32767,false]])"},
    {R"(=T_Small("-32768",0))", R"([[-32768,false]])"},
};

TEST(ArgumentConversion, EachLetterReceivesWhatAHostPasses) {
  std::vector<std::string> formulas;
  for (const auto& c : convertedCases) formulas.push_back(c.formula);
  const auto run = runSample({}, formulas);
  ASSERT_EQ(run.status, 0) << run.err;
  const auto results = run.results();
  ASSERT_EQ(results.size(), formulas.size()) << run.out;
  for (std::size_t k = 0; k < formulas.size(); ++k) {
    EXPECT_EQ(results[k]["type"], "array") << convertedCases[k].formula;
    EXPECT_EQ(results[k]["values"], json::parse(convertedCases[k].result)) << convertedCases[k].formula;
  }
}

const ConversionCase refusedCases[] = {
    {R"(=T.Args("a",1,2,"abc"))", "#VALUE!"},   // a text that is no number for B
    {R"(=T.Args("a",1,2,""))", "#VALUE!"},      // the empty text neither
    {R"(=T.Args("a",1,#N/A,1))", "#N/A"},       // an error for J is the cell's value
    {R"(=T.Args(#DIV/0!,1,2,1))", "#DIV/0!"},   // and for C
    {R"(=T.Args("a",1,2,{1,2}))", "#VALUE!"},   // an array where one number is wanted
    {R"(=T.Args("a",1,3e9,1))", "#NUM!"},       // beyond 32 bits
    {R"(=T.Args("a",1,"2.5x",1))", "#VALUE!"},
    {R"(=T_Small(40000,TRUE))", "#NUM!"},       // beyond 16 bits
    {R"(=T_Small(1,"yes"))", "#VALUE!"},        // a text that is not TRUE or FALSE for A
    {R"(=T.Sum("x",1))", "#VALUE!"},
};

TEST(ArgumentConversion, RefusedArgumentsGiveTheErrorWithoutACall) {
  std::vector<std::string> formulas;
  for (const auto& c : refusedCases) formulas.push_back(c.formula);
  formulas.push_back("=T_Counts()");
  const auto run = runSample({}, formulas);
  ASSERT_EQ(run.status, 0) << run.err;
  const auto results = run.results();
  ASSERT_EQ(results.size(), formulas.size()) << run.out;
  for (std::size_t k = 0; k + 1 < formulas.size(); ++k) {
    EXPECT_EQ(results[k]["type"], "error") << refusedCases[k].formula;
    EXPECT_EQ(results[k]["value"], refusedCases[k].result) << refusedCases[k].formula;
  }
  EXPECT_EQ(results.back()["values"][0][0], 0) << "a refused formula must not call its function";
  EXPECT_NE(run.err.find("without calling T.Args"), std::string::npos) << run.err;
}

TEST(ArgumentConversion, ResultLettersOtherThanARecord) {
  const auto run = runSample({}, {"=T.Sum(1.25,2)", "=t.sum(TRUE,)", "=T.SUM(\"2\",0.5)"});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto results = run.results();
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(hosttest::bare(results[0]), json::parse(R"({"type":"number","value":3.25})"));
  EXPECT_EQ(hosttest::bare(results[1]), json::parse(R"({"type":"number","value":1})"));
  EXPECT_EQ(hosttest::bare(results[2]), json::parse(R"({"type":"number","value":2.5})"));
}

}  // namespace
