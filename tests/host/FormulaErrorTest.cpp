// Formulas that cannot be read or bound: a clear message that points into the
// formula, a non-zero exit status, and no worksheet function called.

#include "XlhostRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace {

using hosttest::runHost;
using hosttest::runSample;

struct ParseCase {
  std::string formula;
  int character;        // 1-based, where reading stopped
  const char* message;  // part of the message
};

const ParseCase parseCases[] = {
    {"=T_Text(\"a\"", 12, "not closed: expected ')'"},
    {"=T_Text(\"a)", 9, "the text is not closed"},
    {"=T_Describe(1 2)", 15, "expected ',' or ')'"},
    {"=T_Describe({1,2;3})", 19, "row 2 of the array has 1 columns; the first row has 2"},
    {"=T_Describe({1,{2}})", 16, "cannot hold another array constant"},
    {"=T_Describe({1,2)", 17, "expected ',', ';' or '}'"},
    {"=T_Describe(A1)", 13, "names, references and nested function calls are not supported"},
    {"=T_Describe(T_Text(\"a\"))", 13, "nested function calls"},
    {"=T_Describe(#FOO!)", 13, "unknown error value"},
    {"=T_Describe(1e)", 15, "exponent of the number has no digits"},
    {"=T_Describe(1e999)", 13, "too large"},
    {"=T_Describe(5%)", 14, "unexpected character in a number"},
    {"=T_Describe(-)", 14, "expected a number"},
    {"=T_Describe", 12, "expected '(' after the function name"},
    {"=T_Describe(1))", 15, "unexpected text after the closing ')'"},
    {"=", 2, "expected the name of a function"},
    {"=1+2", 2, "expected the name of a function"},
    {"=T_Describe(\"" + std::string(256, 'z') + "\")", 13, "at most 255 characters; this one has 256"},
};

TEST(FormulaErrors, UnreadableFormulaIsReportedWhereItFailsAndNothingRuns) {
  for (const auto& c : parseCases) {
    // a good formula first: it must not run either
    const auto run = runSample({"--log"}, {"=T_Text(\"a\")", c.formula});
    EXPECT_EQ(run.status, 1) << c.formula;
    EXPECT_NE(run.err.find("formula 2, at character " + std::to_string(c.character) + ": "), std::string::npos)
        << c.formula << "\n" << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.formula << "\n" << run.err;
    EXPECT_EQ(run.out, "") << "the add-in is not even opened: " << c.formula;
  }
}

TEST(FormulaErrors, CaretPointsAtTheFailure) {
  const auto run = runSample({}, {"=T_Describe(1 2)"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("  =T_Describe(1 2)\n                ^\n"), std::string::npos) << run.err;
}

struct BindCase {
  const char* formula;
  int character;
  const char* message;
};

const BindCase bindCases[] = {
    {"=T_Nope(1)", 2, "no registered function is named \"T_Nope\" (registered: T.Args, T_Describe"},
    {"=T_Missing(1)", 2, "no registered function is named \"T_Missing\""},
    {"=T_Unknown(1)", 2, "T_Unknown cannot be called: the type text \"PZ\" has the letter 'Z'"},
    {"=T_Text(\"a\",\"b\")", 13, "T_Text takes 1 argument; the formula gives 2"},
    {"=T_Counts(1)", 11, "T_Counts takes 0 arguments; the formula gives 1"},
};

TEST(FormulaErrors, FormulaNamingNoCallableFunctionStopsEveryCall) {
  for (const auto& c : bindCases) {
    const auto run = runSample({"--log"}, {"=T_Text(\"a\")", c.formula});
    EXPECT_EQ(run.status, 1) << c.formula;
    EXPECT_NE(run.err.find("formula 2, at character " + std::to_string(c.character) + ": "), std::string::npos)
        << c.formula << "\n" << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.formula << "\n" << run.err;
    EXPECT_TRUE(run.results().empty()) << "no formula is evaluated: " << c.formula;
    EXPECT_EQ(run.find([](const nlohmann::json& l) { return l.value("call", "") == "xlAutoFree"; }), -1);
    // the add-in was opened, so it is closed as well
    EXPECT_GE(run.find([](const nlohmann::json& l) { return l.value("call", "") == "xlAutoClose"; }), 0);
  }
}

TEST(FormulaErrors, AddinThatCannotBeLoaded) {
  const auto absent = runHost({"/nonexistent/addin.so", "=F()"});
  EXPECT_EQ(absent.status, 2);
  EXPECT_NE(absent.err.find("cannot open the add-in \"/nonexistent/addin.so\": No such file or directory"),
            std::string::npos)
      << absent.err;

  const std::string notALibrary = hosttest::temporaryPath("not-a-library.so");
  { std::ofstream(notALibrary) << "plain text\n"; }
  const auto garbage = runHost({notALibrary});
  std::remove(notALibrary.c_str());
  EXPECT_EQ(garbage.status, 2);
  EXPECT_NE(garbage.err.find("cannot load the add-in"), std::string::npos) << garbage.err;

  const auto noEntry = runHost({CALLBACK_LIBRARY});
  EXPECT_EQ(noEntry.status, 2);
  EXPECT_NE(noEntry.err.find("is not an add-in: it exports no xlAutoOpen"), std::string::npos) << noEntry.err;
}

TEST(FormulaErrors, WrongCommandLine) {
  const auto none = runHost({});
  EXPECT_EQ(none.status, 2);
  EXPECT_NE(none.err.find("no add-in given"), std::string::npos) << none.err;
  const auto unknown = runHost({"--frobnicate", SAMPLE_ADDIN});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.err.find("unknown option --frobnicate"), std::string::npos) << unknown.err;
  const auto csv = runHost({SAMPLE_ADDIN, "--csv"});
  EXPECT_EQ(csv.status, 2);
  EXPECT_NE(csv.err.find("--csv needs a file name after it, as in --csv results.csv"), std::string::npos) << csv.err;
  const auto formulaFirst = runHost({"=T_Text(\"a\")", SAMPLE_ADDIN});
  EXPECT_EQ(formulaFirst.status, 2);
  EXPECT_NE(formulaFirst.err.find("looks like a formula; name the add-in first"), std::string::npos)
      << formulaFirst.err;
  // a wrong command line points to the help rather than printing all of it
  EXPECT_NE(unknown.err.find("xlhost --help explains the options"), std::string::npos) << unknown.err;
  EXPECT_EQ(unknown.err.find("Options:"), std::string::npos) << unknown.err;
  const auto help = runHost({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: xlhost [options] ADDIN [FORMULA ...]"), std::string::npos);
}

}  // namespace
