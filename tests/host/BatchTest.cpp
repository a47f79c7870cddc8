// xlhost in scripts: formulas from files and standard input, every result line
// numbered and timed, and --strict for a batch that must not fail.

#include "XlhostRun.h"

#include "CommandLine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace {

using hosttest::runHost;
using nlohmann::json;

std::string writeFile(const std::string& name, const std::string& text) {
  const std::string path = hosttest::temporaryPath(name);
  // The temporary stream closes at the end of this statement, so the text is written out before
  // the path is returned. Binary mode keeps line breaks such as \r\n as given. The caller removes
  // the file.
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

std::vector<std::string> valuesOf(const hosttest::Run& run) {
  std::vector<std::string> values;
  // A value that is no text becomes "?", so a comparison of lists fails visibly on it. The results
  // must have a value key; array results carry values instead and do not belong here.
  for (const auto& r : run.results()) values.push_back(r["value"].is_string() ? r["value"].get<std::string>() : "?");
  return values;
}

TEST(Batch, StandardInputGoodUnreadableGood) {
  // The second argument is what the host reads from standard input.
  const auto run = runHost({"--json", "--formulas", "-", SAMPLE_ADDIN},
                           "=T_Text(\"one\")\n=T_Text(\n=T_Text(\"three\")\n");
  EXPECT_EQ(run.status, 1) << "one formula could not be read";
  const auto results = run.results();
  ASSERT_EQ(results.size(), 3u) << run.out << run.err;
  EXPECT_EQ(results[0]["index"], 1);
  EXPECT_EQ(results[1]["index"], 2);
  EXPECT_EQ(results[2]["index"], 3);
  EXPECT_EQ(results[0]["value"], "hello, one");
  EXPECT_EQ(results[1]["value"], "#NAME?");
  // =T_Text( has 8 characters and reading stops at its end, so the column is one past it.
  EXPECT_EQ(results[1]["unreadable"]["column"], 9);
  EXPECT_EQ(results[2]["value"], "hello, three");
  EXPECT_EQ(results[1]["formula"], "=T_Text(");
  EXPECT_NE(run.err.find("formula 2 (standard input, line 2), column 9: "), std::string::npos) << run.err;
}

TEST(Batch, FilesAndCommandLineInTheOrderNamed) {
  // Comment, blank and whitespace-only lines are skipped, a \r\n ending is taken off, and a last
  // line without a break still counts.
  const std::string first = writeFile("first.txt",
                                      "# greetings\n"
                                      "\n"
                                      "=T_Text(\"f1\")\r\n"
                                      "   # an indented comment\n"
                                      "  \t \n"
                                      "=T_Text(\"f2\")");  // no line break at the end
  const std::string second = writeFile("second.txt", "=T_Text(\"s1\")\n");
  // Formulas run in the order their sources stand on the command line, whichever spelling of the
  // option is used: first.txt, c1, second.txt, c2.
  const auto run = runHost({"--json", "--formulas", first, SAMPLE_ADDIN, "=T_Text(\"c1\")", "--formulas=" + second,
                            "=T_Text(\"c2\")"});
  // The files are removed before the checks, since a failing ASSERT leaves the test at once.
  std::remove(first.c_str());
  std::remove(second.c_str());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(valuesOf(run), (std::vector<std::string>{"hello, f1", "hello, f2", "hello, c1", "hello, s1", "hello, c2"}));
  const auto results = run.results();
  ASSERT_EQ(results.size(), 5u);
  EXPECT_EQ(results[0]["formula"], "=T_Text(\"f1\")") << "the carriage return is not part of the formula";
  for (std::size_t k = 0; k < results.size(); ++k) EXPECT_EQ(results[k]["index"], k + 1);

  // a reading error names the file and its line, counting the skipped lines
  const std::string broken = writeFile("broken.txt", "# one\n\n=T_Text(\"a\"\n");
  const auto failed = runHost({"--formulas", broken, SAMPLE_ADDIN});
  std::remove(broken.c_str());
  EXPECT_EQ(failed.status, 1);
  EXPECT_NE(failed.err.find("formula 1 (" + broken + ", line 3), column 12: "), std::string::npos) << failed.err;
}

TEST(Batch, FormulaFilesThatCannotBeRead) {
  const struct {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{"--formulas", "/nonexistent/batch.txt", SAMPLE_ADDIN},
       "--formulas cannot read \"/nonexistent/batch.txt\": No such file or directory"},
      {{"--formulas", "/tmp", SAMPLE_ADDIN}, "--formulas cannot read \"/tmp\": it is a directory"},
      {{"--formulas", "-", "--formulas", "-", SAMPLE_ADDIN}, "standard input, which can be read once only"},
      {{SAMPLE_ADDIN, "--formulas"}, "--formulas needs a file name (- for standard input) after it"},
  };
  for (const auto& c : cases) {
    const auto run = runHost(c.arguments);
    // Status 2 marks a run refused before it starts, unlike 1 for a formula that could not be
    // read.
    EXPECT_EQ(run.status, 2) << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "") << "the add-in is not opened";
  }
}

TEST(Batch, PictureOfTheOneFormulaOfAFile) {
  // The limit is on formulas, not on sources: a single file with two lines is already too many for
  // one picture.
  const std::string two = writeFile("two.txt", "=T_Grid(2,2)\n=T_Grid(3,3)\n");
  const auto run = runHost({"--plot", hosttest::temporaryPath("two.png"), "--formulas", two, SAMPLE_ADDIN});
  std::remove(two.c_str());
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("--plot draws the result of one formula; the run has 2"), std::string::npos) << run.err;
}

TEST(Batch, EveryResultLineIsNumberedNamedAndTimed) {
  const auto run = hosttest::runSample({}, {"=T.Sum(1,2)", "=T_WaitAbort(0.05,\"\",0)", "=T_Text(1)", "=T_Small(1e9,1)"});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto results = run.results();
  ASSERT_EQ(results.size(), 4u);
  for (std::size_t k = 0; k < results.size(); ++k) {
    EXPECT_EQ(results[k]["index"], k + 1);
    // The JSON parser yields a float only when the number is written with a decimal point or an
    // exponent, so a plain 0 would fail here.
    EXPECT_TRUE(results[k]["seconds"].is_number_float()) << results[k];
  }
  EXPECT_EQ(results[0]["formula"], "=T.Sum(1,2)");
  // the time is the evaluation's own: a call that waits 50 ms takes at least that long
  EXPECT_GE(results[1]["seconds"].get<double>(), 0.05);
  // a formula refused before the call is timed too
  EXPECT_EQ(results[3]["value"], "#NUM!");
  EXPECT_GE(results[3]["seconds"].get<double>(), 0.0);
}

TEST(Batch, StrictFailsOnErrorValuesAndTexts) {
  // Without --strict, an error value or a text is an ordinary result, and in this table only
  // T_Bad(4) and the formulas that cannot be read or bound give 1. With --strict error values and
  // texts give 1 as well, while numbers and arrays still pass.
  const struct {
    const char* formula;
    int plain;   // exit status without --strict
    int strict;  // and with it
  } cases[] = {
      {"=T.Sum(1,2)", 0, 0},
      {"=T_Grid(2,2)", 0, 0},
      {"=T_Small(1,0)", 0, 0},
      {"=T_Text(\"a failure\")", 0, 1},
      {"=T_Error(42)", 0, 1},
      {"=T_Small(1e9,1)", 0, 1},  // refused before the call: #NUM!
      {"=T_Bad(4)", 1, 1},
      {"=T_Nope()", 1, 1},
      {"=T_Text(", 1, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(runHost({SAMPLE_ADDIN, c.formula}).status, c.plain) << c.formula;
    EXPECT_EQ(runHost({"--strict", SAMPLE_ADDIN, c.formula}).status, c.strict) << c.formula;
    // One bad formula must decide the status even when a good one follows it.
    EXPECT_EQ(runHost({"--strict", SAMPLE_ADDIN, "=T.Sum(1,2)", c.formula, "=T.Sum(3,4)"}).status, c.strict)
        << c.formula << " among good ones";
  }
}

TEST(Batch, NumericOptionsAreChecked) {
  // The parser is called directly, without starting the host. Spellings such as inf and 0x10,
  // which strtod would take as numbers, must be refused too.
  const struct {
    std::vector<std::string> arguments;
    const char* message;
  } wrong[] = {
      {{"--threads", "0", "a.so"}, "--threads takes a whole number of threads from 1 to 256, not \"0\""},
      {{"--threads=257", "a.so"}, "not \"257\""},
      {{"--threads", "two", "a.so"}, "not \"two\""},
      {{"--threads", "-1", "a.so"}, "not \"-1\""},
      {{"a.so", "--threads"}, "--threads needs a number after it, as in --threads 4"},
      {{"--abort-after", "-1", "a.so"}, "--abort-after takes a number of seconds, 0 or more, not \"-1\""},
      {{"--abort-after", "soon", "a.so"}, "not \"soon\""},
      {{"--abort-after", "inf", "a.so"}, "not \"inf\""},
      {{"--abort-after", "0x10", "a.so"}, "not \"0x10\""},
  };
  for (const auto& c : wrong) {
    // Reaching ADD_FAILURE means the parser accepted bad input. An exception of another type
    // escapes the handler and fails the test.
    try {
      xlhost::parseCommandLine(c.arguments);
      ADD_FAILURE() << c.message;
    } catch (const xlhost::UsageError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  const auto o = xlhost::parseCommandLine({"--threads=8", "--abort-after", "2.5", "--strict", "a.so"});
  EXPECT_EQ(o.threads, 8u);
  // 2.5 is exact in binary, so plain equality is enough.
  EXPECT_EQ(o.abortAfter, 2.5);
  EXPECT_TRUE(o.strict);
}

}  // namespace
