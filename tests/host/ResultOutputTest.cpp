// Results as xlhost prints them: JSON, the person's table, CSV, and results that
// must be released or cannot be read.

#include "XlhostRun.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using hosttest::runHost;
using hosttest::runSample;
using nlohmann::json;

// Inside an array, errors and non-finite numbers are wrapped in objects, which keeps them apart
// from texts such as "NaN". Cells without a value become null.
TEST(ResultOutput, MixedArrayInJson) {
  const auto run = runSample({}, {"=T_Mixed()"});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto r = run.results().at(0);
  EXPECT_EQ(r["type"], "array");
  EXPECT_EQ(r["rows"], 3);
  EXPECT_EQ(r["columns"], 3);
  // the byte 0xE9 is no UTF-8: it is read as Latin-1
  const json expected = json::parse(R"([[1.5,"a\"b,\n\t\u0001\u00e9",true],
                                        [{"error":"#N/A"},null,null],
                                        [{"number":"NaN"},{"number":"-Infinity"},0.1]])");
  EXPECT_EQ(r["values"], expected);
  // The parsed comparison cannot see how a value was written: 0.1 and 0.10000000000000001 parse to
  // the same double. The raw output is therefore searched for the escapes and the digits as well.
  EXPECT_NE(run.out.find(R"("a\"b,\n\t\u0001\u00e9")"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("0.10000000000000001"), std::string::npos) << "17 significant digits";
}

// The sum 1e308 + 1e308 exceeds the largest double, about 1.8e308, and becomes Infinity. Error
// code 99 has no name, so its number is shown. Unlike array cells, a single result carries its
// kind in "type" and needs no wrapping object.
TEST(ResultOutput, ScalarResultsInJson) {
  const auto run = runSample({}, {"=T_Error(42)", "=T_Error(99)", "=T_Text(\"\")", "=T.Sum(1e308,1e308)",
                                  "=T_Long()"});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto results = run.results();
  ASSERT_EQ(results.size(), 5u);
  EXPECT_EQ(hosttest::bare(results[0]), json::parse(R"({"type":"error","value":"#N/A"})"));
  EXPECT_EQ(hosttest::bare(results[1]), json::parse(R"({"type":"error","value":"#ERR99"})"));
  EXPECT_EQ(hosttest::bare(results[2]), json::parse(R"({"type":"text","value":"hello, "})"));
  EXPECT_EQ(hosttest::bare(results[3]), json::parse(R"({"type":"number","value":"Infinity"})"));
  EXPECT_EQ(results[4]["value"], std::string(255, 'x')) << "a counted string is read up to its count only";
}

TEST(ResultOutput, EveryOwnedResultGoesBackToTheAddin) {
  const auto run = runSample({"--log"}, {"=T_Text(\"x\")", "=T.Args(1,2,3,4)", "=T_Error(7)", "=T_Small(1,1)",
                                         "=T_Grid(2,2)", "=T_Counts()"});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto counts = run.results().back()["values"][0];
  // Five formulas ran before T_Counts, but only three of their results are owned by the add-in and
  // handed back. A release for the other two would raise the next count.
  EXPECT_EQ(counts[0], 5) << "calls";
  EXPECT_EQ(counts[1], 3) << "xlAutoFree of the three owned results before T_Counts";
  std::size_t frees = 0;
  for (const auto& l : run.lines)
    if (l.value("call", "") == "xlAutoFree") ++frees;
  // T_Counts reads its counters before its own result is released, so the log holds one release
  // more than it reports: 3 + 1 = 4.
  EXPECT_EQ(frees, 4u) << "T_Counts' own result is released too";
}

// The kind is the argument given to T_Bad, and the reason is the start of the message expected for
// it.
struct InvalidCase {
  int kind;
  const char* why;
};

const InvalidCase invalidCases[] = {
    {1, "an array whose element block is a null pointer"},
    {2, "a text record with a null string pointer"},
    {3, "an array of 0 rows and 2 columns"},
    {4, "a record of type code 0x0200"},
    {5, "a null record pointer"},
    {6, "element (0, 1) of the array is an array inside an array"},
    {7, "a record of type code 0x0008"},
};

// All kinds share one run, so each malformed result must leave the host able to evaluate the next
// formula. The run still ends with status 1.
TEST(ResultOutput, MalformedResultsAreShownAsValueErrorsWithoutACrash) {
  std::vector<std::string> formulas;
  for (const auto& c : invalidCases) formulas.push_back("=T_Bad(" + std::to_string(c.kind) + ")");
  const auto run = runSample({}, formulas);
  EXPECT_EQ(run.status, 1) << run.err;
  const auto results = run.results();
  ASSERT_EQ(results.size(), formulas.size()) << run.out << run.err;
  for (std::size_t k = 0; k < formulas.size(); ++k) {
    EXPECT_EQ(results[k]["type"], "error");
    EXPECT_EQ(results[k]["value"], "#VALUE!");
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix and allows more detail after it.
    EXPECT_EQ(results[k]["invalid"].get<std::string>().rfind(invalidCases[k].why, 0), 0u)
        << formulas[k] << ": " << results[k]["invalid"];
  }
  EXPECT_NE(run.err.find("T_Bad returned an invalid result"), std::string::npos) << run.err;
}

TEST(ResultOutput, PersonSeesTopLeftAndAnAbbreviatedTable) {
  const auto run = runHost({SAMPLE_ADDIN, "=T_Grid(30,20)"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::istringstream lines(run.out);
  std::string first;
  std::getline(lines, first);
  // With a single formula the output starts with the top-left value itself. With several, as
  // below, each value comes after a line repeating its formula.
  EXPECT_EQ(first, "0");
  EXPECT_NE(run.out.find("array of 30 rows and 20 columns"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("[29]"), std::string::npos) << "the last row is shown";
  EXPECT_EQ(run.out.find("[15]"), std::string::npos) << "middle rows are cut";
  // The last cell is row 29, column 19, counted from 0, and holds 100 * 29 + 19 = 2919.
  EXPECT_NE(run.out.find("2919"), std::string::npos) << "the bottom-right cell";
  EXPECT_NE(run.out.find("..."), std::string::npos);

  const auto scalars = runHost({SAMPLE_ADDIN, "=T_Text(\"a\")", "=T_Error(36)", "=T.Sum(0.1,0.2)"});
  ASSERT_EQ(scalars.status, 0) << scalars.err;
  // In doubles 0.1 + 0.2 is 0.30000000000000004. A person sees it rounded to 0.3, while the JSON
  // and CSV forms keep 17 digits.
  EXPECT_EQ(scalars.out, "=T_Text(\"a\")\nhello, a\n=T_Error(36)\n#NUM!\n=T.Sum(0.1,0.2)\n0.3\n");
}

TEST(ResultOutput, CsvFileHoldsTheResults) {
  const std::string path = hosttest::temporaryPath("result.csv");
  const auto run = runHost({"--csv", path, SAMPLE_ADDIN, "=T_Mixed()", "=T_Small(2,0)"});
  ASSERT_EQ(run.status, 0) << run.err;
  // Binary mode matters because the expected text holds a line feed and the lone byte 0xE9, both
  // of which must come back unchanged.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  std::remove(path.c_str());
  // A quote inside a text is doubled, and the quotes around it let its line feed stay within one
  // cell. Cells without a value are left empty, and a blank line separates the two results.
  EXPECT_EQ(text.str(),
            "1.5,\"a\"\"b,\n\t\x01\xE9\",TRUE\n"
            "#N/A,,\n"
            "NaN,-Infinity,0.10000000000000001\n"
            "\n"
            "2,FALSE\n");
}

}  // namespace
