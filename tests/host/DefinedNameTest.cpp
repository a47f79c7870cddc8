// --name NAME=FILE.csv: the cells of a CSV file as a range that formulas name.

#include "XlhostRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

using hosttest::runSample;

// The temporary stream is destroyed at the end of its statement, so the text is flushed and closed
// before the path reaches xlhost. Binary mode keeps \r\n and \n exactly as the test wrote them.
std::string fileWith(const std::string& name, const std::string& text) {
  const std::string path = ::testing::TempDir() + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

TEST(DefinedName, TheCsvCellsBecomeARange) {
  // The last line's trailing comma makes a third, empty field, which sets the width: shorter rows
  // are filled with nil. The blank line adds no row, hence 4x3 from five lines.
  const std::string path = fileWith("cells.csv", "maturity,strike\r\n0.5,100\n1,\"a, \"\"b\"\"\"\n\n2,-1e-3,\n");
  const hosttest::Run run = runSample({"--name", "Surface=" + path}, {"=T_Describe(surface)", "=T_Describe( SURFACE )"});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto results = run.results();
  ASSERT_EQ(results.size(), 2u) << run.out;
  const std::string expected =
      "multi 4x3[str:maturity,str:strike,nil,num:0.5,num:100,nil,num:1,str:a, \"b\",nil,num:2,num:-0.001,nil]";
  EXPECT_EQ(results[0]["value"], expected);
  EXPECT_EQ(results[1]["value"], expected);
}

TEST(DefinedName, AnUndefinedNameIsNoValue) {
  const std::string path = fileWith("one.csv", "1\n");
  // Here option and value are joined by an equals sign, unlike the two-argument form elsewhere. A
  // formula that fails gives status 1, a bad option 2.
  const hosttest::Run run = runSample({"--name=one=" + path}, {"=T_Describe(two)"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("\"two\" is not a value: no --name defines it"), std::string::npos) << run.err;
}

struct BadName {
  const char* option;
  const char* message;
};

TEST(DefinedName, BadOptionsAreUsageErrors) {
  const std::string path = fileWith("good.csv", "1,2\n");
  const std::string open = fileWith("open.csv", "1,\"2\n");
  const BadName cases[] = {
      {"quotes", "--name takes NAME=FILE.csv"},
      {"1x=F", "\"1x\" cannot be a name"},
      {"true=F", "\"true\" cannot be a name"},
      {"q=/no/such/file.csv", "--name q: cannot read \"/no/such/file.csv\""},
      {"q=OPEN", "is no range of cells: a quoted field is not closed"},
  };
  for (const BadName& c : cases) {
    std::string option = c.option;
    // A closing F stands for the readable file, so "1x=F" becomes "1x=" plus its path and only the
    // name can be refused. The size test keeps size() - 2 from wrapping.
    if (option.size() > 1 && option.substr(option.size() - 2) == "=F") option.replace(option.size() - 1, 1, path);
    if (option == "q=OPEN") option = "q=" + open;
    const hosttest::Run run = runSample({"--name", option}, {"=T_Describe(q)"});
    EXPECT_EQ(run.status, 2) << option;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << option << ": " << run.err;
  }
  // Names differing only in case collide, and the message quotes the second spelling.
  const hosttest::Run twice = runSample({"--name", "q=" + path, "--name", "Q=" + path}, {"=T_Describe(q)"});
  EXPECT_EQ(twice.status, 2);
  EXPECT_NE(twice.err.find("--name: Q is named twice"), std::string::npos) << twice.err;
}

}  // namespace
