// Control characters in what xlhost prints: escaped for a person, escaped as JSON
// escapes them in JSON, never passed to the terminal as they are.

#include "XlhostRun.h"

#include "PrintableText.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using hosttest::runHost;
using nlohmann::json;

TEST(PrintableText, EscapesEveryControlCharacter) {
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"plain text, \"quoted\" \\ and all", "plain text, \"quoted\" \\ and all"},
      {"a\tb\nc\rd", "a\\tb\\nc\\rd"},
      {"\x1b[31mred\x1b[0m", "\\x1b[31mred\\x1b[0m"},
      {std::string("nul\0byte", 8), "nul\\x00byte"},
      {"bell\x07 del\x7f", "bell\\x07 del\\x7f"},
      {"\xc2\x9b" "2J", "\\u009b2J"},                 // the 8-bit introducer, in UTF-8
      {"\x9b" "2J", "\\x9b2J"},                       // and as a lone byte
      {"caf\xc3\xa9 \xe2\x82\xac", "caf\xc3\xa9 \xe2\x82\xac"},  // UTF-8 stays
      {"caf\xe9", "caf\\xe9"},                        // a byte that is no UTF-8
      {"\xc2\xa0", "\xc2\xa0"},                       // the first character after the C1 controls
  };
  for (const auto& c : cases) EXPECT_EQ(xlhost::printable(c.text), c.shown) << c.shown;
  EXPECT_EQ(xlhost::printableKeepingEnd("message\n"), "message\n");
  EXPECT_EQ(xlhost::printableKeepingEnd("two\n\n"), "two\\n\n");
  EXPECT_EQ(xlhost::printableKeepingEnd("\x1b[2J"), "\\x1b[2J");
  EXPECT_EQ(xlhost::printableLines("first \x1b\nsecond\r"), "first \\x1b\nsecond\\r");
}

TEST(PrintableText, ResultsRegistrationsAndMessagesReachNoTerminalRaw) {
  // a formula with an escape in its text, a result wrapped in terminal codes, the
  // registration texts with codes in them, and a refusal naming an escaped text
  const std::string formula = "=T_Ansi(\"\x1b]0;title\x07\")";
  const auto run = runHost({"--log", SAMPLE_ADDIN, formula, "=T_Ansi(\"x\",\"\x1b[2J\")"});
  const std::string everything = run.out + run.err;
  for (const char c : everything)
    EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << "a control byte " << int(c) << " in\n"
                                                                     << everything;
  EXPECT_EQ(everything.find("\xc2\x9b"), std::string::npos);
  EXPECT_NE(run.out.find("=T_Ansi(\"\\x1b]0;title\\x07\")\n\\x1b[31m\\x1b]0;title\\x07\\u009b2J\\x07\n\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("\"Wraps a text in \\x1b[31mterminal\\x1b[0m codes\", \"A text\\r\\n. \")"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.err.find("=T_Ansi(\"x\",\"\\x1b[2J\")"), std::string::npos) << run.err;

  // JSON keeps the texts whole, escaped as JSON escapes them
  const auto inJson = hosttest::runSample({}, {formula});
  ASSERT_EQ(inJson.status, 0) << inJson.err;
  EXPECT_EQ(inJson.results().at(0)["value"], "\x1b[31m\x1b]0;title\x07\xc2\x9b" "2J\x07\n");
  EXPECT_EQ(inJson.results().at(0)["formula"], formula);
  EXPECT_NE(inJson.out.find(R"("\u001b[31m\u001b]0;title\u0007)"), std::string::npos) << inJson.out;
}

TEST(PrintableText, LogShowsEveryRegistrationTextOfALongRegistration) {
  const auto run = hosttest::runSample({"--log"}, {"=T_Many(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20)"});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto registered = run.logOf("xlfRegister");
  const auto many = std::find_if(registered.begin(), registered.end(),
                                 [](const json& r) { return r["operands"][3] == "T_Many"; });
  ASSERT_NE(many, registered.end());
  const auto& operands = (*many)["operands"];
  ASSERT_EQ(operands.size(), 30u) << "the most one callback takes";
  EXPECT_EQ(operands[4], "a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17, a18, a19, a20");
  EXPECT_EQ(operands[9], "Adds twenty numbers");
  for (int k = 1; k <= 20; ++k)
    EXPECT_EQ(operands[static_cast<std::size_t>(9 + k)], "Number " + std::to_string(k) + (k == 20 ? ". " : ""));
  EXPECT_EQ((*many)["status"], 0);
  EXPECT_EQ(run.results().at(0)["value"], 210);

  const auto person = runHost({"--log", SAMPLE_ADDIN});
  EXPECT_NE(person.out.find("\"Adds twenty numbers\", \"Number 1\", \"Number 2\", \"Number 3\", \"Number 4\", "
                            "\"Number 5\", \"Number 6\", \"Number 7\", \"Number 8\", \"Number 9\", \"Number 10\", "
                            "\"Number 11\", \"Number 12\", \"Number 13\", \"Number 14\", \"Number 15\", \"Number 16\", "
                            "\"Number 17\", \"Number 18\", \"Number 19\", \"Number 20. \") -> 18"),
            std::string::npos)
      << person.out;
}

}  // namespace
