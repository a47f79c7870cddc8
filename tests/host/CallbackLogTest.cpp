// What the sample add-in asks of the host while it opens, as --log reports it.

#include "XlhostRun.h"

#include <gtest/gtest.h>

namespace {

using hosttest::runSample;
using hosttest::sampleAddinPath;
using nlohmann::json;

// The host runs once for the whole suite, and the tests only read the stored run, so their order
// does not matter. run() may be used only between SetUpTestSuite and TearDownTestSuite, while run_
// points to a Run.
class OpeningLog : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { run_ = new hosttest::Run(runSample({"--log"}, {"=T_Text(\"you\")"})); }
  static void TearDownTestSuite() { delete run_; }
  static const hosttest::Run& run() { return *run_; }

 private:
  // Held by pointer, so that the host starts in SetUpTestSuite and not during static
  // initialization of the program.
  static hosttest::Run* run_;
};

hosttest::Run* OpeningLog::run_ = nullptr;

TEST_F(OpeningLog, RegistrationCarriesEveryOperandInOrder) {
  ASSERT_EQ(run().status, 0) << run().err;
  const auto registrations = run().logOf("xlfRegister");
  // 20 functions that register and one refused call for a missing procedure. A function added to
  // the sample changes this count and the number of frees checked further down.
  ASSERT_EQ(registrations.size(), 21u);
  // Ten operands come first and one help text per argument follows: the type text PCPJB has a
  // result letter and four argument letters, so 10 + 4 = 14. nullptr stands for an operand left
  // missing.
  const json expected = {sampleAddinPath(), "sampleArgs", "PCPJB", "T.Args", "text, range, int, number",
                         nullptr, "Sample Category", nullptr, nullptr, "Echoes its arguments",
                         "A text", "A range", "An integer", "A number. "};
  EXPECT_EQ(registrations[0]["operands"], expected);
  EXPECT_EQ(registrations[0]["function"], 149);
  EXPECT_EQ(registrations[0]["status"], 0);
  EXPECT_TRUE(registrations[0]["result"].is_number());
  // a function without arguments registers ten operands
  EXPECT_EQ(registrations[6]["operands"].size(), 10u);
  EXPECT_EQ(registrations[6]["operands"][3], "T_Counts");
}

TEST_F(OpeningLog, RegistrationIdsDifferAndAMissingProcedureIsRefused) {
  const auto registrations = run().logOf("xlfRegister");
  ASSERT_EQ(registrations.size(), 21u);
  EXPECT_NE(registrations[0]["result"], registrations[1]["result"]);
  // Position 12 follows from the order in which the sample registers. The refusal comes back as an
  // error value, and the registrations go on after it up to the 21st.
  const auto& missing = registrations[12];
  EXPECT_EQ(missing["operands"][1], "noSuchProcedure");
  EXPECT_EQ(missing["result"], json::parse(R"({"error":"#VALUE!"})"));
}

TEST_F(OpeningLog, TheNameIsAHostTextReleasedThroughFree) {
  const auto names = run().logOf("xlGetName");
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0]["operands"], json::array());
  EXPECT_EQ(names[0]["result"], sampleAddinPath());
  const auto frees = run().logOf("xlFree");
  ASSERT_EQ(frees.size(), 22u);  // one per registration result, then the name
  EXPECT_EQ(frees.back()["operands"], json::array({sampleAddinPath()}));
  EXPECT_EQ(frees.back()["note"], "released 1 host-owned value");
  // A number returned by a registration has no host memory behind it, so freeing it is accepted
  // and releases nothing.
  EXPECT_EQ(frees.front()["note"], "nothing of the host's to release");
  EXPECT_EQ(run().err.find("never released"), std::string::npos) << run().err;
}

TEST_F(OpeningLog, StatusBarShownThenRestoredAroundTheRegistrations) {
  const auto messages = run().logOf("xlcMessage");
  ASSERT_EQ(messages.size(), 3u);  // the middle one is the sample's call with 31 operands
  EXPECT_EQ(messages[0]["operands"], json::parse(R"([true,"Sample: Attaching"])"));
  EXPECT_EQ(messages[0]["note"], "status bar shows \"Sample: Attaching\"");
  // The refused call is still logged, with a nonzero status and an empty operand list.
  EXPECT_NE(messages[1]["status"], 0);
  EXPECT_EQ(messages[1]["operands"], json::array());
  EXPECT_EQ(messages[2]["operands"], json::parse(R"([false,""])"));
  EXPECT_EQ(messages[2]["note"], "status bar restored");
  // value() with a default keeps lines that have no log key, such as results, from throwing.
  const auto isLog = [](const char* name) { return [name](const json& l) { return l.value("log", "") == name; }; };
  const long shown = run().find(isLog("xlcMessage"));
  const long named = run().find(isLog("xlGetName"));
  const long registered = run().find(isLog("xlfRegister"));
  // A negative index means nothing matched. With shown at 0 or more, the two comparisons that
  // follow also prove that the other lines exist.
  ASSERT_GE(shown, 0);
  EXPECT_LT(shown, named);
  EXPECT_LT(named, registered);
}

TEST_F(OpeningLog, UnknownNumbersAndTooManyOperandsFailAndAreLogged) {
  const auto unknown = run().logOf("unknown");
  ASSERT_EQ(unknown.size(), 1u);
  EXPECT_EQ(unknown[0]["function"], 9999);
  EXPECT_NE(unknown[0]["status"], 0);
  // This failed call has no result key at all, not a null one.
  EXPECT_FALSE(unknown[0].contains("result"));
  // The log shows the host's side; T_Counts gives the status codes the add-in itself received, at
  // indexes 5 and 6 of its row.
  const auto counts = runSample({}, {"=T_Counts()"});
  ASSERT_EQ(counts.status, 0) << counts.err;
  const auto values = counts.results().at(0)["values"][0];
  EXPECT_NE(values[5], 0) << "an unknown function number must fail";
  EXPECT_NE(values[6], 0) << "31 operands must fail";
}

TEST_F(OpeningLog, LogLinesComeInOrderWithTheEntryPointsAndResults) {
  const auto& lines = run().lines;
  ASSERT_FALSE(lines.empty());
  // The first callback made while opening is logged ahead of the line for xlAutoOpen itself.
  EXPECT_EQ(lines.front().value("log", ""), "xlcMessage");
  const long opened = run().find([](const json& l) { return l.value("call", "") == "xlAutoOpen"; });
  const long result = run().find([](const json& l) { return l.contains("type"); });
  const long freed = run().find([](const json& l) { return l.value("call", "") == "xlAutoFree"; });
  const long closed = run().find([](const json& l) { return l.value("call", "") == "xlAutoClose"; });
  ASSERT_GE(opened, 0);
  ASSERT_GE(result, 0);
  EXPECT_LT(opened, result);
  const json& line = lines[static_cast<std::size_t>(result)];
  EXPECT_EQ(hosttest::bare(line), json::parse(R"({"type":"text","value":"hello, you"})"));
  EXPECT_EQ(line["index"], 1);
  EXPECT_EQ(line["formula"], "=T_Text(\"you\")");
  EXPECT_GE(line["seconds"].get<double>(), 0.0);
  // The result line comes directly before xlAutoFree, and xlAutoClose ends the output, so a line
  // added between or after them breaks these checks.
  EXPECT_EQ(freed, result + 1);
  EXPECT_EQ(closed, freed + 1);
  EXPECT_EQ(static_cast<std::size_t>(closed) + 1, lines.size());
}

TEST(CallbackLog, NameAskedDuringACallAndNeverReleasedIsReported) {
  const auto kept = runSample({}, {"=T_Path(1)"});
  ASSERT_EQ(kept.status, 0) << kept.err;
  EXPECT_EQ(kept.results().at(0)["value"], sampleAddinPath());
  // The unreleased value is reported on standard error and leaves the exit status at 0.
  EXPECT_NE(kept.err.find("never released 1 host-owned value through xlFree"), std::string::npos) << kept.err;

  const auto released = runSample({}, {"=T_Path(0)"});
  ASSERT_EQ(released.status, 0) << released.err;
  EXPECT_EQ(released.err.find("never released"), std::string::npos) << released.err;
}

TEST(CallbackLog, PersonReadableLogShowsOperandsAsAFormulaWrites) {
  // With no formula given, the log covers just the opening and closing of the add-in. A left-out
  // operand reads missing here, where the JSON log has null.
  const auto run = hosttest::runHost({"--log", SAMPLE_ADDIN});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("log: xlcMessage(TRUE, \"Sample: Attaching\") -> TRUE  [status bar shows"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("log: xlfRegister(\"" + sampleAddinPath() +
                         "\", \"sampleArgs\", \"PCPJB\", \"T.Args\", \"text, range, int, number\", missing, "
                         "\"Sample Category\", missing, missing, \"Echoes its arguments\", \"A text\", \"A range\", "
                         "\"An integer\", \"A number. \") -> 1"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("log: unknown 9999() status"), std::string::npos) << run.out;
}

}  // namespace
